/*
 * Picks cover addresses out of a board document and draws them as a small mosaic. The two halves
 * meet in the address list: extractArtURLs builds it from the parsed cards, and paint lays it out,
 * with side and addressIndex choosing the grid and the address for each cell. Nothing is kept
 * between calls. Pictures come through the caller's lookup, and a cell without one gets a plain
 * fill.
 */
#include "ui/home/BoardCollage.h"

#include "core/NameKeys.h"
#include "store/BoardMusicCard.h"
#include "ui/window/PaletteColor.h"
#include "ui/window/SymbolImages.h"

#include <QPainter>
#include <QSet>
#include <QUrl>

#include <cmath>

namespace lirn {

QStringList BoardCollage::extractArtURLs(const std::optional<QString> &snapshot) {
    if (!snapshot)
        return {};
    const std::optional<QList<BoardMusicCard>> cards = boardMusicCards(*snapshot);
    if (!cards)
        return {};
    QStringList urls;
    QSet<QString> taken;
    QSet<QString> albums;
    for (const BoardMusicCard &card : *cards) {
        if (!card.artworkURL)
            continue;
        const QString &url = *card.artworkURL;
        // Web pictures only, the scheme in small letters.
        if (!url.startsWith(QLatin1StringView("http")) || taken.contains(url))
            continue;
        // An album and a song of it show one cover, under two addresses (sizes, hosts): one
        // cell per album.
        const std::optional<QString> album = card.kind == QLatin1StringView("song")    ? card.albumTitle
                                             : card.kind == QLatin1StringView("album") ? card.title
                                                                                       : std::nullopt;
        // The normalised subtitle and album title form the key, so a song and its album's own card
        // meet under one key and the earlier card keeps the cell. Without a usable album title the
        // key stays empty, and only an equal address counts as a duplicate.
        const QString albumKey =
            album && !normaliseName(*album).isEmpty()
                ? normaliseName(card.subtitle.value_or(QString())) + QLatin1Char('|') + normaliseName(*album)
                : QString();
        if (!albumKey.isEmpty() && albums.contains(albumKey))
            continue;
        if (!albumKey.isEmpty())
            albums.insert(albumKey);
        taken.insert(url);
        urls.append(url);
        if (urls.size() == kMaxImages)
            break;
    }
    return urls;
}

int BoardCollage::side(int count) {
    return count == 1 ? 1 : 2;
}

// Cells are numbered row by row and wrapped by count: three addresses give 0, 1, 2, 0 and two give
// 0, 1, 0, 1. The check for zero keeps the remainder from dividing by it.
int BoardCollage::addressIndex(int row, int column, int count) {
    if (count <= 0)
        return -1;
    return (row * side(count) + column) % count;
}

void BoardCollage::paint(QPainter &painter, const QRectF &square, const QStringList &urls,
                         const ImageLookup &image, bool dark) {
    if (urls.isEmpty()) {
        const double glyph = 32;
        SymbolImages::paint(
            painter, QRectF(square.center().x() - glyph / 2, square.center().y() - glyph / 2, glyph, glyph),
            QStringLiteral("music.note.list"), paletteColor(PaletteColor::textTertiary, dark));
        return;
    }
    const int n = side(int(urls.size()));
    const double gap = 1;
    // The gap comes off before the division: a square 161 wide with two columns has cells of 80,
    // starting at 0 and 81.
    const double cellWidth = (square.width() - gap * (n - 1)) / n;
    const double cellHeight = (square.height() - gap * (n - 1)) / n;
    const QColor empty = paletteColor(PaletteColor::surfaceBackground, dark);
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            const QRectF cell(square.left() + column * (cellWidth + gap),
                              square.top() + row * (cellHeight + gap), cellWidth, cellHeight);
            const QString &url = urls.at(addressIndex(row, column, int(urls.size())));
            std::optional<QImage> picture;
            // The lookup may be an empty function, and an address that fails strict parsing does
            // not reach it.
            if (QUrl(url, QUrl::StrictMode).isValid() && image)
                picture = image(url, cell.size());
            if (!picture || picture->isNull()) {
                painter.fillRect(cell, empty);
                continue;
            }
            // Filled with the aspect ratio kept: the longer side is cut, centred.
            const QSizeF source = picture->deviceIndependentSize();
            // The larger factor leaves no part of the cell bare: a 160 by 80 picture in an 80 by
            // 80 cell gets max(0.5, 1) = 1 and loses 40 on each side to the clip.
            const double scale = std::max(cell.width() / source.width(), cell.height() / source.height());
            const QSizeF drawn = source * scale;
            const QRectF target(cell.center().x() - drawn.width() / 2, cell.center().y() - drawn.height() / 2,
                                drawn.width(), drawn.height());
            painter.save();
            painter.setClipRect(cell, Qt::IntersectClip);
            painter.drawImage(target, *picture);
            painter.restore();
        }
    }
}

} // namespace lirn
