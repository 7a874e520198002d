#include "ui/window/SymbolImages.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>

namespace lirn::SymbolImages {

namespace {

const QString resourceFolder = QStringLiteral(":/symbols");

// The SVG texts, read once per symbol.
QByteArray sourceSvg(const QString &symbolName) {
    static QHash<QString, QByteArray> cache;
    const auto found = cache.constFind(symbolName);
    if (found != cache.constEnd())
        return *found;
    QByteArray svg;
    const QString path = resourcePath(symbolName);
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            svg = file.readAll();
    }
    cache.insert(symbolName, svg);
    return svg;
}

} // namespace

QString resourcePath(const QString &symbolName) {
    if (symbolName.isEmpty() || symbolName.contains(QLatin1Char('/')))
        return {};
    const QString path = resourceFolder + QLatin1Char('/') + symbolName + QStringLiteral(".svg");
    return QFile::exists(path) ? path : QString();
}

QStringList knownSymbolNames() {
    QStringList names;
    const QStringList files =
        QDir(resourceFolder).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        names.append(file.chopped(4));
    return names;
}

QByteArray tintedSvg(const QString &symbolName, const QColor &color) {
    QByteArray svg = sourceSvg(symbolName);
    if (svg.isEmpty())
        return svg;
    // The icons draw in "currentColor"; opacity goes separately since SVG colours have no alpha.
    const QByteArray rgb = color.name(QColor::HexRgb).toLatin1();
    svg.replace("currentColor", rgb);
    const QByteArray attributes =
        QByteArray(" opacity=\"") + QByteArray::number(color.alphaF(), 'f', 3) + '"';
    if (symbolName.endsWith(QLatin1String(".fill")))
        svg.replace(QByteArray("fill=\"none\""), QByteArray(QByteArray("fill=\"") + rgb + '"'));
    const qsizetype svgTag = svg.indexOf("<svg");
    if (svgTag >= 0)
        svg.insert(svgTag + 4, attributes);
    return svg;
}

namespace {

// Symbols are painted on every frame of a list, a tile or a button, in a few colours each;
// each name and colour is parsed once. Colours that animate make many, so only the most
// recently used are kept. Painting happens on the GUI thread, like the texts' cache above.
QSvgRenderer *renderer(const QString &symbolName, const QColor &color) {
    static QCache<QString, QSvgRenderer> parsed(512);
    const QString key = symbolName + QLatin1Char('|') + QString::number(color.rgba(), 16);
    if (QSvgRenderer *found = parsed.object(key))
        return found;
    const QByteArray svg = tintedSvg(symbolName, color);
    if (svg.isEmpty())
        return nullptr;
    auto made = std::make_unique<QSvgRenderer>(svg);
    if (!made->isValid())
        return nullptr;
    made->setAspectRatioMode(Qt::KeepAspectRatio);
    QSvgRenderer *kept = made.get();
    parsed.insert(key, made.release());
    return kept;
}

} // namespace

void paint(QPainter &painter, const QRectF &rect, const QString &symbolName, const QColor &color) {
    if (QSvgRenderer *symbol = renderer(symbolName, color))
        symbol->render(&painter, rect);
}

QPixmap pixmap(const QString &symbolName, const QColor &color, QSize size, qreal devicePixelRatio) {
    QPixmap image(size * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), symbolName, color);
    return image;
}

} // namespace lirn::SymbolImages
