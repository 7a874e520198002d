/*
 * Turns hexadecimal text into colours in two stages: the ends are trimmed, then the digits are
 * gathered into one integer whose bits are split into channels. Both parsers share these stages;
 * colorFromHex picks its bit layout by the trimmed length, while opaqueColorFromHex does not look
 * at the length. Text that cannot be read raises no error in either.
 */
#include "ui/window/HexColor.h"

namespace lirn {

namespace {

bool isAlphanumeric(QChar c) {
    return c.isLetterOrNumber() || c.isMark();
}

// Text without a letter or digit trims to an empty string, which colorFromHex answers with its
// default colour and opaqueColorFromHex with black, as the scan then gives 0.
QString trimmedToAlphanumerics(const QString &text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && !isAlphanumeric(text.at(start)))
        ++start;
    while (end > start && !isAlphanumeric(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// A hexadecimal scanner: optional 0x/0X, then digits up to the first other character; the
// value read so far is kept (0 when there was none). Overflow wraps like an unsigned 64-bit value.
quint64 scanHex(const QString &text) {
    qsizetype i = 0;
    if (text.size() >= 2 && text.at(0) == QLatin1Char('0') &&
        (text.at(1) == QLatin1Char('x') || text.at(1) == QLatin1Char('X')))
        i = 2;
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            break;
        // Each digit pushes the earlier ones up four bits: "1F" gives 1, then 1 * 16 + 15 = 31.
        value = (value << 4) | quint64(digit);
    }
    return value;
}

} // namespace

QColor colorFromHex(const QString &text) {
    const QString trimmed = trimmedToAlphanumerics(text);
    const quint64 value = scanHex(trimmed);
    int a = 255, r = 0, g = 143, b = 213;
    switch (trimmed.size()) {
    case 8:
        a = int((value >> 24) & 0xFF);
        r = int((value >> 16) & 0xFF);
        g = int((value >> 8) & 0xFF);
        b = int(value & 0xFF);
        break;
    case 6:
        r = int((value >> 16) & 0xFF);
        g = int((value >> 8) & 0xFF);
        b = int(value & 0xFF);
        break;
    case 3:
        // Multiplying by 17 repeats the digit: A is 10, and 10 * 17 = 170 = 0xAA.
        r = int((value >> 8) & 0xF) * 17;
        g = int((value >> 4) & 0xF) * 17;
        b = int(value & 0xF) * 17;
        break;
    default:
        break;
    }
    return QColor::fromRgb(r, g, b, a);
}

QColor opaqueColorFromHex(const QString &text) {
    const quint64 value = scanHex(trimmedToAlphanumerics(text));
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

QColor dynamicHexColor(bool dark, const QString &darkHex, const QString &lightHex) {
    return opaqueColorFromHex(dark ? darkHex : lightHex);
}

QColor translucentInkColor(bool dark, double darkAlpha, double lightAlpha) {
    QColor color = dark ? QColor(Qt::white) : opaqueColorFromHex(QStringLiteral("#0D1117"));
    color.setAlphaF(float(dark ? darkAlpha : lightAlpha));
    return color;
}

} // namespace lirn
