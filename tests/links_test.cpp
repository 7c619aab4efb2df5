// Wire format of the instrument and panel lines.
#include "PortList.h"
#include "Wire.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace orvex;

TEST(Wire, LineCutting)
{
    struct Case {
        QByteArray in;
        QList<QByteArray> lines;
        QByteArray rest;
    } const cases[] = {
        {"Z1\r\n", {"Z1"}, ""},
        {"Z1\n\r", {"Z1"}, ""},
        {"VR3\r\nS0250\r\n", {"VR3", "S0250"}, ""},
        {"Z1\r\n\r\nVR2\r\n", {"Z1\r", "VR2"}, ""},  // CR LF CR LF holds an LF CR: the later pair ends the line
        {"Z1\r\nVR", {"Z1"}, "VR"},
        {"Z0", {}, "Z0"},
        {"\r\nZ1\r\n", {"", "Z1"}, ""},
        {"A\n", {}, "A\n"},
    };
    for (const Case& c : cases) {
        QByteArray buffer = c.in;
        EXPECT_EQ(TakeLines(buffer), c.lines) << c.in.toStdString();
        EXPECT_EQ(buffer, c.rest) << c.in.toStdString();
    }
    // A reply split over two reads is handled once its end has arrived.
    QByteArray buffer = "IR";
    EXPECT_TRUE(TakeLines(buffer).isEmpty());
    buffer += "6\r";
    EXPECT_TRUE(TakeLines(buffer).isEmpty());
    buffer += "\nZ0\r\n";
    EXPECT_EQ(TakeLines(buffer), (QList<QByteArray>{"IR6", "Z0"}));
    buffer = QByteArray(10000, 'x');
    BoundBuffer(buffer, 4096);
    EXPECT_EQ(buffer.size(), 4096);
}

TEST(Wire, ReplyParser)
{
    using S = ParsedReply::State;
    using N = std::optional<int>;
    const N _;  // not in the line
    struct Case {
        const char* line;
        S state;
        int error;
        N vr, ir, rr, br, setpoint;
    } const cases[] = {
        {"Z1", S::On, -1, _, _, _, _, _},
        {"Z0", S::Off, -1, _, _, _, _, _},
        {"ZE2", S::Error, 2, _, _, _, _, _},
        {"ZF", S::Error, 0, _, _, _, _, _},
        {"ZEx", S::Error, 0, _, _, _, _, _},  // no digit: answered like ZF
        {"ZX", S::None, -1, _, _, _, _, _},
        {"VR3", S::None, -1, 3, _, _, _, _},
        {"IR", S::None, -1, _, 0, _, _, _},
        {"S0250", S::None, -1, _, _, _, _, 250},
        {"Z1 VR2", S::On, -1, 2, _, _, _, _},
        {"RR10 BR5", S::None, -1, _, _, 10, 5, _},
        {"IR1.5", S::None, -1, _, 0, _, _, _},
        {"VR1VR2", S::None, -1, 1, _, _, _, _},  // the first occurrence counts
        {"VR-1", S::None, -1, -1, _, _, _, _},   // a negative number is a number, not "missing"
        {"S-005", S::None, -1, _, _, _, _, -5},
    };
    for (const Case& c : cases) {
        const ParsedReply r = ParseReplyLine(c.line);
        EXPECT_EQ(r.state, c.state) << c.line;
        EXPECT_EQ(r.errorDigit, c.error) << c.line;
        EXPECT_EQ((std::array{r.vr, r.ir, r.rr, r.br, r.setpoint}), (std::array{c.vr, c.ir, c.rr, c.br, c.setpoint}))
            << c.line;
        EXPECT_EQ(r.changedSettings(), c.vr || c.ir || c.rr || c.br || c.setpoint) << c.line;
    }
}

TEST(Wire, NumbersAndVisibleText)
{
    EXPECT_EQ(LeadingNumber(""), 0);
    EXPECT_EQ(LeadingNumber(" 12ab"), 12);
    EXPECT_EQ(LeadingNumber("-7"), -7);
    EXPECT_EQ(LeadingNumber("1,5"), 0);
    EXPECT_EQ(VisibleText("S100;"), "S100;");
    EXPECT_EQ(VisibleText("X\r;"), "X<13>;");
    EXPECT_EQ(VisibleText(QByteArray("\xb5\xe9", 2)), QString::fromUtf8("µ<233>"));
}

TEST(Wire, PanelLines)
{
    using K = PanelEvent::Kind;
    struct Case {
        const char* line;
        K kind;
        char letter;
        int sign, count;
    } const cases[] = {
        {"A", K::Select, 'A', 1, 1},   {"S", K::Select, 'S', 1, 1},  {"F", K::Select, 'F', 1, 1},
        {"A+", K::Turn, 'A', 1, 1},    {"A+5", K::Turn, 'A', 1, 5},  {"A-3", K::Turn, 'A', -1, -3},
        {"D+2", K::Turn, 'D', 1, 2},   {"Dx", K::Turn, 'D', 1, 1},   {"C-", K::Turn, 'C', -1, -1},
        {"A0", K::Turn, 'A', 1, 0},    {"a", K::None, 0, 1, 1},      {"S1", K::None, 'S', 1, 1},
        {"E", K::None, 0, 1, 1},       {"", K::None, 0, 1, 1},
        // Counts beyond 1000 steps are 1000 steps, in their own direction.
        {"A+2147483647", K::Turn, 'A', 1, 1000},   {"B-2147483647", K::Turn, 'B', -1, -1000},
        {"C+214748365", K::Turn, 'C', 1, 1000},    {"D-214748365", K::Turn, 'D', -1, -1000},
        {"D+1001", K::Turn, 'D', 1, 1000},         {"A-1001", K::Turn, 'A', -1, -1000},
        {"B+99999999999999999999", K::Turn, 'B', 1, 1000},
    };
    for (const Case& c : cases) {
        const PanelEvent e = ParsePanelLine(c.line);
        EXPECT_EQ(e.kind, c.kind) << c.line;
        if (c.kind == K::None) continue;
        EXPECT_EQ(e.letter, c.letter) << c.line;
        EXPECT_EQ(e.sign, c.sign) << c.line;
        EXPECT_EQ(e.count, c.count) << c.line;
    }
}

// A configured port name against the ports the system lists; nothing here opens a port.
TEST(SerialPorts, ConfiguredNameFoundOrNamedWithThePortsThereAre)
{
    const QList<TPortInfo> onBoard = {{"ttyS0", "/dev/ttyS0", "16550A", ""}, {"ttyUSB0", "/dev/ttyUSB0", "FT232R", "A50285BI"}};
    const QString byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    struct Case {
        QString configured;
        QList<TPortInfo> ports;
        QStringList existing;  // device files present
        QString device;        // empty: not found
    } const cases[] = {
        {"COM1", onBoard, {}, "/dev/ttyS0"},              // the first on-board port
        {"COM1", onBoard, {"/dev/COM1"}, "/dev/COM1"},    // a port of that name comes first
        {"COM2", onBoard, {}, ""},                        // /dev/ttyS1 is not in the list
        {"COM1", {}, {"/dev/ttyS0"}, ""},                 // the list decides, not the file
        {"COM3", onBoard, {}, ""},
        {byId, onBoard, {byId}, byId},                    // stable names work as they are
        {"ttyUSB0", onBoard, {"/dev/ttyUSB0"}, "/dev/ttyUSB0"},
        {"/dev/ttyUSB1", onBoard, {}, ""},                // an adapter not plugged in
    };
    for (const Case& c : cases) {
        const TPortChoice got = ChoosePort(c.configured, c.ports, [&c](const QString& f) { return c.existing.contains(f); });
        EXPECT_EQ(got.device, c.device) << c.configured.toStdString();
        if (c.device.isEmpty()) {
            EXPECT_TRUE(got.problem.contains(c.configured)) << got.problem.toStdString();
            for (const TPortInfo& p : c.ports) EXPECT_TRUE(got.problem.contains(p.location)) << got.problem.toStdString();
        } else {
            EXPECT_TRUE(got.problem.isEmpty()) << got.problem.toStdString();
        }
    }
    EXPECT_EQ(DescribePorts(onBoard), "/dev/ttyS0 (16550A), /dev/ttyUSB0 (FT232R, A50285BI)");
}
