#pragma once

#include "platform/applemusic/Artwork.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace lirn {

/// The artwork's address at size x size pixels, kept only when it is a valid http or https
/// link: the page and the image loader fetch nothing else.
std::optional<QUrl> webArtworkLink(const std::optional<applemusic::Artwork> &artwork, int size);

/// The same link as fully encoded text, the form summaries and track rows carry.
std::optional<QString> webArtworkURLString(const std::optional<applemusic::Artwork> &artwork, int size);

} // namespace lirn
