#pragma once
// Every run-time text shown to the operator passes through TranslateText.
#include <QString>

namespace orvex {

// Until a language file is chosen the German text stands as it is.
QString TranslateText(const QString& text, bool addMissing = true);
void ApplyLanguage(int lcid);
int CurrentLanguage();

}  // namespace orvex
