#include "Translate.h"

namespace orvex {
namespace {
int currentLanguage = 1031;
}

QString TranslateText(const QString& text, bool) { return text; }
void ApplyLanguage(int lcid) { currentLanguage = lcid; }
int CurrentLanguage() { return currentLanguage; }

}  // namespace orvex
