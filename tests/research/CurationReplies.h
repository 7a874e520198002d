/*
 * Holds fixed JSON texts that serve as input for the curation tests: a manifest, three model
 * replies in different layouts, and two saved pages. They draw on a common set of names, such as
 * Nova Quartet, The Paper Moons and Glasshouse, and vary the spelling between and within texts, so
 * a changed name in one can alter what matches in another. As inline constants they can be
 * included from several sources without clashing.
 */
#pragma once

#include <QString>

// moc cannot read raw strings with braces; it never needs these.
#ifndef Q_MOC_RUN
namespace lirn::test {

// Model replies and page answers of the curation tests.

inline const QString manifestWithOneAlbum = QStringLiteral(
    R"([{"shapeId":"s1","musicKitId":"2001","kind":"album","title":"Harbour Lights","subtitle":"Nova Quartet","x":0,"y":0,"w":1,"h":1}])");

// Mixes usable entries with awkward ones: a blank zone title, stray spaces, a capitalised kind, a
// fractional and a negative position, and an https source beside an http one. Counted from zero,
// items 2 and 3 are the same song with the artist in different case, so the edge from 3 to 2 joins
// a song to its double. Other edges repeat the pair 1 and 2, reverse it, join 1 to itself or have
// a null end. Moving an item changes what the edges refer to.
inline const QString curatedReply = QStringLiteral(R"({
  "zones": [{"title": " Roots ", "subtitle": "Where it began"}, {"title": "  "}],
  "items": [
    {"kind": "album", "title": "harbour lights ", "artist": "Nova Quartet"},
    {"kind": "Artist", "title": "Bossa Nova Trio", "x": 3.5, "y": -7,
     "references": [{"sourceUrl": "https://example.org/bnt"}, {"sourceUrl": "http://example.org/plain"}]},
    {"kind": "song", "title": "Glasshouse", "artist": "The Paper Moons", "zoneTitle": "Roots",
     "curatorNote": "  Bright guitars.  "},
    {"kind": "song", "title": "Glasshouse", "artist": "the paper moons"},
    {"kind": "album", "title": "Imaginary LP", "artist": "Nobody Real"},
    {"kind": "playlist", "title": "Late Night Jazz"}
  ],
  "edges": [
    {"fromIndex": 1, "toIndex": 2, "label": "echoes", "participants": [{"name": "Ann", "kind": "person"},
                                                                        {"name": "Bob", "kind": "producer"}]},
    {"fromIndex": 1, "toIndex": 2},
    {"fromIndex": 2, "toIndex": 1, "relationType": "influence"},
    {"fromIndex": 0, "toIndex": 1},
    {"fromIndex": 3, "toIndex": 2},
    {"fromIndex": 1, "toIndex": 1},
    {"fromIndex": null, "toIndex": 2}
  ]
})");

// The three steps differ in their evidence: an https source, an ftp source and none. Only the
// first carries an edge label and participants, whose kinds differ in case. The last label stands
// outside the steps.
inline const QString bridgeReply = QStringLiteral(R"({
  "steps": [
    {"kind": "artist", "title": "Bossa Nova Trio", "edgeLabel": "brushed snare", "relationType": "influence",
     "participants": [{"name": "Ann", "kind": "person"}, {"name": "Bob", "kind": "Person"}],
     "evidence": {"sourceUrl": "https://example.org/bridge", "publisher": "Wax"}},
    {"kind": "album", "title": "Imaginary LP", "artist": "Nobody Real",
     "evidence": {"sourceUrl": "ftp://example.org/x"}},
    {"kind": "song", "title": "Glasshouse", "artist": "The Paper Moons"}
  ],
  "finalEdgeLabel": "lands softly"
})");

// A flat list of findings instead of items and edges. The first and fifth name the same artist and
// source, the second has two indices but neither kind nor title, and the fourth gives its source
// as plain url and publisher fields. The last credits "NOVA quartet", which is the manifest's
// album artist in other case. One participant has an empty name.
inline const QString legacyReply = QStringLiteral(R"({"findings": [
  {"indices": [0], "kind": "artist", "title": "Bossa Nova Trio", "label": "credited", "detail": "Named them.",
   "references": [{"sourceUrl": "https://example.org/legacy", "publisher": "Wax"}],
   "participants": [{"name": "Ann", "kind": "person"}, {"name": "", "kind": "person"}]},
  {"indices": [0, 1], "label": "pair", "detail": "d"},
  {"indices": [0], "kind": "Artist", "title": "The Paper Moons", "label": "l", "detail": "d",
   "references": [{"sourceUrl": "https://example.org/x"}]},
  {"indices": [0], "kind": "song", "title": "Glasshouse", "artist": "The Paper Moons", "label": "l",
   "detail": "Bright guitars.", "url": "https://example.org/glass", "publisher": "Wire"},
  {"indices": [0], "kind": "artist", "title": "Bossa Nova Trio", "label": "again", "detail": "d",
   "references": [{"sourceUrl": "https://example.org/legacy"}]},
  {"indices": [0], "kind": "song", "title": "Quiet Hours", "artist": "NOVA quartet", "label": "self", "detail": "d",
   "references": [{"sourceUrl": "https://example.org/self"}]}
]})");

// One edge joins an artist that has a catalogue ID to a song that has none. The third node is
// marked as a placeholder and no edge touches it.
inline const QString archiveJazz = QStringLiteral(R"({"version":"reactflow-1","nodes":[
  {"id":"n1","type":"music","data":{"kind":"artist","title":"Nova Quartet","subtitle":"","musicKitId":"3001"}},
  {"id":"n2","type":"music","data":{"kind":"song","title":"Glasshouse","subtitle":"The Paper Moons"}},
  {"id":"n9","type":"music","data":{"kind":"song","title":"Ghost","subtitle":"Placeholder Act","isPlaceholder":true}}
 ],"edges":[{"source":"n1","target":"n2","data":{"researchAction":"roots"}}]})");

// The subtitle equals "The Paper Moons" of the page above only when case and punctuation are
// ignored, and the title lacks the article. This page has no edges.
inline const QString archiveOther = QStringLiteral(R"({"version":"reactflow-1","nodes":[
  {"id":"n3","type":"music","data":{"kind":"album","title":"Paper Moons","subtitle":"the paper moons!"}}
 ],"edges":[]})");

} // namespace lirn::test
#endif
