// Replies of the Apple Music web API: a page of resources and every attribute read from them.
#include "platform/applemusic/Album.h"
#include "platform/applemusic/Playlist.h"
#include "platform/applemusic/ResourceCollection.h"
#include "platform/applemusic/Song.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>

namespace {

using namespace lirn::applemusic;

// Reads every accessor of one resource and throws the results away: a run fails only if a read
// crashes or trips a sanitizer. Items of the page arrive at depth 0, and each nested resource is
// read one level deeper.
void readResource(const MusicResource &resource, int depth) {
    (void)resource.isValid();
    (void)resource.id();
    (void)resource.kind();
    (void)resource.isLibrary();
    (void)resource.name();
    (void)resource.url();
    (void)resource.genreNames();
    // The second size comes from the reply itself, so zero, negative or huge dimensions in the
    // input reach the URL building as well as the fixed 300.
    if (const std::optional<Artwork> artwork = resource.artwork()) {
        (void)artwork->url(300, 300);
        (void)artwork->url(artwork->maximumWidth(), artwork->maximumHeight());
        (void)artwork->backgroundColorHex();
        (void)artwork->backgroundColorRgb();
        (void)artwork->textColorHex(1);
    }
    (void)resource.playParameters();
    (void)resource.editorialNotes();
    (void)resource.contentRating();
    (void)resource.releaseDate();
    (void)resource.releaseYear();
    (void)resource.catalogID();
    // The same resource is wrapped as song, album and playlist whatever its kind says, so each
    // wrapper also meets attributes meant for another type.
    const Song song(resource);
    (void)song.artistName();
    (void)song.trackNumber();
    (void)song.durationSeconds();
    (void)song.previews();
    (void)song.previewURL();
    const Album album(resource);
    (void)album.trackCount();
    (void)album.isSingle();
    const Playlist playlist(resource);
    (void)playlist.curatorName();
    (void)playlist.descriptionText();
    (void)playlist.lastModifiedDate();
    // Depths 0, 1 and 2 follow their relations; a resource at depth 3 has its attributes read and
    // then stops, which bounds the work on deeply nested input.
    if (depth > 2)
        return;
    for (const QStringView name : {u"tracks", u"albums", u"artists", u"catalog"}) {
        if (const std::optional<ResourceCollection> related = resource.relationship(name)) {
            for (const MusicResource &item : related->items())
                readResource(item, depth + 1);
        }
    }
    if (const std::optional<ResourceCollection> top = resource.view(u"top-songs")) {
        for (const MusicResource &item : top->items())
            readResource(item, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    // A failed parse gives a null document, whose array() is empty, so broken JSON goes on as an
    // empty array instead of ending the run.
    const QJsonValue reply =
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    if (const std::optional<ResourceCollection> page = ResourceCollection::fromJson(reply)) {
        (void)page->next();
        (void)page->total();
        for (const MusicResource &item : page->items())
            readResource(item, 0);
    }
    return 0;
}
