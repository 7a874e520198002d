#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>

namespace lirn::test {

/// What a user would find wrong with a panel as it is laid out now: a control or a text that
/// lies (partly) outside the area it can be seen in (its parents, a scroll area's view where
/// that direction cannot scroll), a text cut or elided where its label has room for all of it,
/// and a text whose colour stands below 4.5:1 against what is drawn behind it.
class LayoutAudit {
public:
    explicit LayoutAudit(QWidget *root) : m_root(root) {}

    QStringList problems() {
        QStringList found;
        QCoreApplication::processEvents();
        const QImage picture = m_root->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = picture.width() / qreal(std::max(1, m_root->width()));
        const QList<QWidget *> widgets = m_root->findChildren<QWidget *>();
        for (QWidget *widget : widgets) {
            if (!widget->isVisibleTo(m_root) || !matters(widget) || insideItemView(widget))
                continue;
            const QString name = describe(widget);
            if (const QString where = outside(widget); !where.isEmpty())
                found.append(name + QStringLiteral(" lies outside ") + where);
            if (touchesScrollBar(widget))
                found.append(name + QStringLiteral(" touches the scroll bar"));
            if (const QString cut = cutText(widget); !cut.isEmpty())
                found.append(name + QLatin1Char(' ') + cut);
            if (auto *label = qobject_cast<QLabel *>(widget); label && label->isEnabled()) {
                const double contrast = contrastOf(label, m_root, picture, ratio);
                if (contrast > 0 && contrast < 4.5)
                    found.append(name + QStringLiteral(" has contrast %1:1").arg(contrast, 0, 'f', 2));
            }
        }
        return found;
    }

    static double luminance(const QColor &colour) {
        const auto channel = [](double c) {
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
               0.0722 * channel(colour.blueF());
    }
    static double contrast(const QColor &a, const QColor &b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }
    /// What hides a floating panel's edge, as drawn: a corner painted square, a body below its
    /// content that is not the panel's own colour, no hairline along the bottom. Empty when the
    /// edge shows all round.
    static QStringList panelEdgeProblems(QWidget *panel, const QColor &surface) {
        const QImage picture = panel->grab().toImage();
        const qreal ratio = picture.width() / qreal(panel->width());
        const auto at = [&](int x, int y) { return picture.pixelColor(int(x * ratio), int(y * ratio)); };
        const int w = panel->width(), h = panel->height();
        QStringList found;
        for (const auto &[where, x, y] : {std::tuple{"body beside the content", 4, h - 24},
                                          std::tuple{"body below the content", w / 2, h - 4}}) {
            const QColor seen = at(x, y);
            if (contrast(seen, surface) > 1.05 || seen.alpha() < 250)
                found.append(QStringLiteral("%1 is %2, not %3")
                                 .arg(QLatin1String(where), seen.name(QColor::HexArgb),
                                      surface.name(QColor::HexArgb)));
        }
        for (const auto &[where, x, y] :
             {std::tuple{"top-left", 1, 1}, std::tuple{"top-right", w - 2, 1},
              std::tuple{"bottom-left", 1, h - 2}, std::tuple{"bottom-right", w - 2, h - 2}})
            if (at(x, y).alpha() > 40)
                found.append(QStringLiteral("the %1 corner is square").arg(QLatin1String(where)));
        if (contrast(at(w / 2, h - 1), surface) < 1.05)
            found.append(QStringLiteral("no hairline along the bottom"));
        return found;
    }

    /// The colour of a symbol's most opaque pixel (its stroke), without its alpha.
    static QColor inkOf(const QPixmap &pixmap) {
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        QColor ink(0, 0, 0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.alpha() > ink.alpha())
                    ink = c;
        ink.setAlpha(255);
        return ink;
    }
    /// Whether the symbol is drawn in this colour (give or take the rounding of its alpha).
    static bool drawnIn(const QPixmap &pixmap, const QColor &color) {
        const QColor ink = inkOf(pixmap);
        return std::abs(ink.red() - color.red()) + std::abs(ink.green() - color.green()) +
                   std::abs(ink.blue() - color.blue()) <=
               6;
    }

    /// How the words drawn in this area of the root stand out, as drawn: the strongest contrast
    /// of any pixel against the colour most of the area is painted in (1 when it is all one).
    /// Judges what shows, whatever colour the widget believes it draws in.
    static double drawnContrast(QWidget *root, const QRect &area) {
        const QImage drawn = root->grab(area).toImage();
        QHash<QRgb, int> counts;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                ++counts[drawn.pixel(x, y) | 0xff000000];
        QRgb background = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(background))
                background = it.key();
        double best = 1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            best = std::max(best, contrast(QColor(it.key()), QColor(background)));
        return best;
    }

    /// How a vertical scroll bar's handle stands out against its track below it, as drawn;
    /// 0 when the bar leaves no track below the handle to compare with.
    static double scrollBarHandleContrast(QScrollBar *bar) {
        const std::optional<std::pair<QColor, QColor>> drawn = scrollBarColours(bar);
        return drawn ? contrast(drawn->first, drawn->second) : 0;
    }
    /// What a user would find wrong with a vertical scroll bar on a surface of the given colour:
    /// a handle under 3:1 against its track, or a track that stands out from the surface as a
    /// stripe of another colour. Empty when neither (or when there is no track to look at).
    static QString scrollBarProblem(QScrollBar *bar, const QColor &surface) {
        const std::optional<std::pair<QColor, QColor>> drawn = scrollBarColours(bar);
        if (!drawn)
            return QStringLiteral("the bar leaves no track below its handle");
        const auto [handle, track] = *drawn;
        return scrollBarColourProblem(handle, track, surface);
    }
    /// Whether two drawn colours are one to the eye (no channel more than 2 apart).
    static bool sameColour(const QColor &a, const QColor &b) {
        return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                         std::abs(a.blue() - b.blue())}) <= 2;
    }
    /// What is wrong with a scroll bar drawn in these colours on this surface: a handle that does
    /// not stand out on its track, a track that is not the surface's own colour. Empty when neither.
    static QString scrollBarColourProblem(const QColor &handle, const QColor &track, const QColor &surface) {
        if (const double ratio = contrast(handle, track); ratio < 3)
            return QStringLiteral("the handle shows at %1:1 on its track").arg(ratio, 0, 'f', 2);
        if (!sameColour(track, surface))
            return QStringLiteral("the track is %1 on a surface of %2").arg(track.name(), surface.name());
        return {};
    }

private:
    /// The drawn colours of a vertical bar's handle and of its track below the handle.
    static std::optional<std::pair<QColor, QColor>> scrollBarColours(QScrollBar *bar) {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.subControls = QStyle::SC_All;
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        const QRect handle =
            bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        const QRect groove =
            bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
        if (groove.bottom() <= handle.bottom() + 4)
            return std::nullopt;
        const QImage picture = bar->grab().toImage();
        const qreal ratio = picture.width() / qreal(bar->width());
        const auto pixel = [&](QPoint p) {
            return picture.pixelColor(QPoint(int(p.x() * ratio), int(p.y() * ratio)));
        };
        return std::pair{pixel(handle.center()),
                         pixel(QPoint(handle.center().x(), (handle.bottom() + groove.bottom()) / 2))};
    }

    static bool matters(const QWidget *widget) {
        if (auto *label = qobject_cast<const QLabel *>(widget))
            return !label->text().trimmed().isEmpty();
        return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget) ||
               qobject_cast<const QComboBox *>(widget) ||
               (qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget));
    }

    bool insideItemView(const QWidget *widget) const {
        // Editors and index widgets of views scroll with their rows; the view is the control.
        for (const QWidget *w = widget->parentWidget(); w && w != m_root; w = w->parentWidget())
            if (w->inherits("QAbstractItemView") && !w->inherits("QListView"))
                return true;
        return false;
    }

    QString describe(const QWidget *widget) const {
        QString text;
        if (auto *label = qobject_cast<const QLabel *>(widget))
            text = label->text();
        else if (auto *button = qobject_cast<const QAbstractButton *>(widget))
            text = button->text().isEmpty() ? button->toolTip() : button->text();
        else if (auto *field = qobject_cast<const QLineEdit *>(widget))
            text = field->placeholderText();
        QString path;
        for (const QWidget *w = widget; w && w != m_root; w = w->parentWidget())
            if (!w->objectName().isEmpty()) {
                path = w->objectName();
                break;
            }
        return QStringLiteral("%1 \"%2\" (%3)")
            .arg(QString::fromLatin1(widget->metaObject()->className()), text.left(40), path);
    }

    /// Where the widget's rectangle leaves what shows of its ancestors; empty when it fits.
    QString outside(const QWidget *widget) const {
        QRect rect = widget->rect();
        const QWidget *child = widget;
        for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
            rect.translate(child->pos());
            bool scrollsX = false, scrollsY = false;
            if (auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
                area && area->viewport() == parent) {
                scrollsX = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
                           area->horizontalScrollBar()->maximum() > 0;
                scrollsY = area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
                           area->verticalScrollBar()->maximum() > 0;
            }
            const QRect bounds = parent->rect();
            const int slack = 1;
            QStringList sides;
            if (!scrollsX && rect.left() < bounds.left() - slack)
                sides.append(QStringLiteral("left"));
            if (!scrollsX && rect.right() > bounds.right() + slack)
                sides.append(QStringLiteral("right"));
            if (!scrollsY && rect.top() < bounds.top() - slack)
                sides.append(QStringLiteral("top"));
            if (!scrollsY && rect.bottom() > bounds.bottom() + slack)
                sides.append(QStringLiteral("bottom"));
            if (!sides.isEmpty())
                return QStringLiteral("%1 %2 by %3,%4 %5x%6 in %7x%8")
                    .arg(QString::fromLatin1(parent->metaObject()->className()), sides.join(QLatin1Char('/')))
                    .arg(rect.x())
                    .arg(rect.y())
                    .arg(rect.width())
                    .arg(rect.height())
                    .arg(bounds.width())
                    .arg(bounds.height());
            // What shows of it from here up; a control scrolled out of view is not looked at.
            rect = rect.intersected(bounds);
            if (rect.isEmpty())
                return {};
            if (parent == m_root)
                break;
            child = parent;
        }
        return {};
    }

    /// A control that reaches the vertical scroll bar shown beside it (within 4 pixels).
    bool touchesScrollBar(const QWidget *widget) const {
        if (!qobject_cast<const QAbstractButton *>(widget))
            return false;
        for (const QWidget *w = widget->parentWidget(); w && w != m_root; w = w->parentWidget()) {
            auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget());
            if (!area || area->viewport() != w)
                continue;
            if (!area->verticalScrollBar()->isVisible())
                return false;
            const int right = widget->mapTo(w, QPoint(widget->width(), 0)).x();
            return right > w->width() - 4;
        }
        return false;
    }

    /// A text its widget cannot show whole although nothing asks it to be shorter.
    static QString cutText(QWidget *widget) {
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            const QRect inside = label->contentsRect();
            if (label->wordWrap()) {
                const int needed = label->heightForWidth(label->width());
                if (needed > label->height() + 1)
                    return QStringLiteral("needs %1 high, has %2").arg(needed).arg(label->height());
                return {};
            }
            // A label that shortens itself must only do so when its whole text does not fit.
            if (label->property("elides").toBool()) {
                if (label->text().endsWith(QChar(0x2026)) && !label->toolTip().isEmpty() &&
                    label->fontMetrics().horizontalAdvance(label->toolTip()) <= inside.width())
                    return QStringLiteral("is elided though its whole text fits");
                return {};
            }
            const QSize needed = label->sizeHint();
            if (needed.width() > label->width() + 1 ||
                label->minimumSizeHint().height() > label->height() + 1)
                return QStringLiteral("needs %1x%2, has %3x%4")
                    .arg(needed.width())
                    .arg(needed.height())
                    .arg(label->width())
                    .arg(label->height());
            if (label->text().endsWith(QChar(0x2026)) && !label->toolTip().isEmpty() &&
                label->fontMetrics().horizontalAdvance(label->toolTip()) <= inside.width())
                return QStringLiteral("is elided though its whole text fits");
            return {};
        }
        if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !button->text().isEmpty()) {
            const QSize needed = button->sizeHint();
            if (needed.width() > button->width() + 1)
                return QStringLiteral("needs %1 wide, has %2").arg(needed.width()).arg(button->width());
            if (button->minimumSizeHint().height() > button->height() + 1)
                return QStringLiteral("needs %1 high, has %2")
                    .arg(button->minimumSizeHint().height())
                    .arg(button->height());
        }
        if (auto *field = qobject_cast<QLineEdit *>(widget)) {
            // A field squeezed by its layout clips its own text; an empty one must show its whole
            // example.
            if (field->minimumSizeHint().height() > field->height() + 1)
                return QStringLiteral("needs %1 high, has %2")
                    .arg(field->minimumSizeHint().height())
                    .arg(field->height());
            const QString example = field->placeholderText();
            if (field->text().isEmpty() && !example.isEmpty() &&
                field->fontMetrics().horizontalAdvance(example) > field->width() - 8)
                return QStringLiteral("cuts its example \"%1\" (%2 wide, has %3)")
                    .arg(example)
                    .arg(field->fontMetrics().horizontalAdvance(example))
                    .arg(field->width());
        }
        return {};
    }

    /// The label's text colour against the colour most of its area is painted in; 0 when the
    /// label cannot be measured (no pixels, or mostly covered by pictures).
    static double contrastOf(QLabel *label, const QWidget *root, const QImage &picture, qreal ratio) {
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            return 0;
        label->ensurePolished();
        const QColor ink = label->palette().color(
            label->isActiveWindow() ? QPalette::Active : QPalette::Inactive, label->foregroundRole());
        const QRect area(label->mapTo(root, QPoint(0, 0)), label->size());
        QHash<QRgb, int> counts;
        int total = 0;
        const QRect pixels(QPoint(int(area.left() * ratio), int(area.top() * ratio)),
                           QSize(int(area.width() * ratio), int(area.height() * ratio)));
        const QRect clipped = pixels.intersected(picture.rect());
        for (int y = clipped.top(); y <= clipped.bottom(); y += 1)
            for (int x = clipped.left(); x <= clipped.right(); x += 1) {
                ++counts[picture.pixel(x, y)];
                ++total;
            }
        if (total == 0)
            return 0;
        QRgb background = 0;
        int most = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                background = it.key();
            }
        // A label over a picture has no one background colour.
        if (most * 3 < total)
            return 0;
        QColor opaqueInk = ink;
        if (ink.alphaF() < 1) {
            const QColor behind(background);
            const double a = ink.alphaF();
            opaqueInk = QColor::fromRgbF(float(ink.redF() * a + behind.redF() * (1 - a)),
                                         float(ink.greenF() * a + behind.greenF() * (1 - a)),
                                         float(ink.blueF() * a + behind.blueF() * (1 - a)));
        }
        return contrast(opaqueInk, QColor(background));
    }

    QWidget *m_root;
};

} // namespace lirn::test
