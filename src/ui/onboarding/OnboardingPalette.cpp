#include "ui/onboarding/OnboardingPalette.h"

#include <QWidget>

namespace lirn::onboarding {

OnboardingPalette OnboardingPalette::dark() {
    QColor hairline(Qt::white);
    hairline.setAlphaF(0.09f);
    return {QColor(0x12, 0x15, 0x1C), QColor(0x18, 0x1C, 0x25), QColor(0xF4, 0xF7, 0xFA),
            QColor(0x9C, 0xA4, 0xB2), QColor(0x69, 0x71, 0x80), hairline};
}

OnboardingPalette OnboardingPalette::light() {
    QColor hairline(0x0D, 0x11, 0x17);
    hairline.setAlphaF(0.08f);
    return {QColor(0xFF, 0xFF, 0xFF), QColor(0xF7, 0xF8, 0xFA), QColor(0x0D, 0x11, 0x17),
            QColor(0x5B, 0x62, 0x6E), QColor(0x8C, 0x93, 0x9F), hairline};
}

OnboardingPalette OnboardingPalette::of(const QWidget *widget) {
    const QColor window = widget ? widget->palette().color(QPalette::Window) : QColor(Qt::white);
    return window.lightnessF() < 0.5 ? dark() : light();
}

QColor colorFromHex(const QString &text) {
    QString digits;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            digits.append(c);
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (ok && digits.size() == 8)
        return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, (value >> 24) & 0xFF);
    if (ok && digits.size() == 6)
        return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    if (ok && digits.size() == 3)
        return QColor(((value >> 8) & 0xF) * 17, ((value >> 4) & 0xF) * 17, (value & 0xF) * 17);
    return QColor(0x00, 0x8F, 0xD5);
}

} // namespace lirn::onboarding
