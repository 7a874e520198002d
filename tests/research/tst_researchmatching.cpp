// The pure pieces research flows share: result mix, catalog matching, result cards and the
// decoding of model replies.
#include "research/ResearchReplies.h"
#include "research/ResultMatching.h"

#include <QTest>

using namespace lirn;

// Lets the enum pass through QVariant, which is how Qt Test stores data columns and QFETCH reads
// them back. The macro must stand outside any namespace.
Q_DECLARE_METATYPE(CurateEntityMix)

namespace {

MusicItemSummary item(CanvasNodeKind kind, const QString &title, const QString &subtitle,
                      const QString &id = QStringLiteral("1")) {
    MusicItemSummary summary;
    summary.id = id;
    summary.kind = kind;
    summary.title = title;
    summary.subtitle = subtitle;
    return summary;
}

} // namespace

class ResearchMatchingTest : public QObject {
    Q_OBJECT

private slots:
    void selectionByMix_data();
    void selectionByMix();
    void mixRules();
    void itemKeys();
    void cleanTitles_data();
    void cleanTitles();
    void catalogAcceptance_data();
    void catalogAcceptance();
    void resultCard();
    void replies_data();
    void replies();
    void replyFailuresSayWhy_data();
    void replyFailuresSayWhy();
};

void ResearchMatchingTest::selectionByMix_data() {
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<int>("limit");
    QTest::addColumn<CurateEntityMix>("mix");
    QTest::addColumn<QString>("chosen");
    // One letter per item: a(rtist), l (album), s(ong), p(laylist), A (a kind written "Artist").
    QTest::newRow("balanced, input order kept")
        << "llllsssssal" << 6 << CurateEntityMix::mixed << "0,1,2,4,5,9";
    QTest::newRow("limit 0") << "als" << 0 << CurateEntityMix::mixed << "";
    // Position 2 is an album and is skipped, so the six artists run on to position 6.
    QTest::newRow("artists only") << "aalaaaaaaaas" << 6 << CurateEntityMix::artists << "0,1,3,4,5,6";
    // The limit is a ceiling: one album is all that remains, as playlists are left out and
    // "Artist" with a capital isn't the kind "artist".
    QTest::newRow("no playlists, kinds exact") << "pApl" << 6 << CurateEntityMix::mixed << "3";
}

void ResearchMatchingTest::selectionByMix() {
    QFETCH(QString, kinds);
    QFETCH(int, limit);
    QFETCH(CurateEntityMix, mix);
    QFETCH(QString, chosen);
    // The number is the item's position, so the outcome can be compared by place even when kinds
    // repeat. The selection learns the kind through the lambda passed to it.
    QList<std::pair<int, QString>> items;
    for (int i = 0; i < kinds.size(); ++i) {
        const QChar c = kinds.at(i);
        const QString word = c == u'a'   ? QStringLiteral("artist")
                             : c == u'l' ? QStringLiteral("album")
                             : c == u's' ? QStringLiteral("song")
                             : c == u'p' ? QStringLiteral("playlist")
                                         : QStringLiteral("Artist");
        items.append({i, word});
    }
    const auto selected = selectByEntityMix(items, limit, mix, [](const auto &pair) { return pair.second; });
    QStringList positions;
    for (const auto &pair : selected)
        positions << QString::number(pair.first);
    QCOMPARE(positions.join(u','), chosen);
}

void ResearchMatchingTest::mixRules() {
    QCOMPARE(
        entityMixRule(CurateEntityMix::songs),
        QStringLiteral("Every new item must have kind \"song\". Use an exact catalog title of that type."));
    // Only the length of the mixed rule is checked, so a rewording that changes it needs a new
    // number here.
    QCOMPARE(entityMixRule(CurateEntityMix::mixed).size(), 116);
}

void ResearchMatchingTest::itemKeys() {
    // Case, a trailing space and punctuation don't count in a key, so both spellings give the same
    // one.
    QCOMPARE(
        catalogItemKey(QStringLiteral("Night Drive "), QStringLiteral("The Owls!"), QStringLiteral("song")),
        catalogItemKey(QStringLiteral("night drive"), QStringLiteral("the owls"), QStringLiteral("song")));
    // Accents do count in a key. Artist matching is looser in this, as the row "artist folded"
    // shows.
    QVERIFY(catalogItemKey(QStringLiteral("Café"), QString(), QStringLiteral("song")) !=
            catalogItemKey(QStringLiteral("Cafe"), QString(), QStringLiteral("song")));
    // An artist's subtitle is left out of the key, but the separator before it stays.
    QCOMPARE(catalogItemKey(QStringLiteral("Nova"), QStringLiteral("ignored"), QStringLiteral("artist")),
             QStringLiteral("artist|nova|"));
}

void ResearchMatchingTest::cleanTitles_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("clean");
    // cleanCatalogTitle also lower-cases, so the expected texts are in lower case even where
    // nothing is cut.
    QTest::newRow("remaster") << "Blue Hours (2011 Remaster)"
                              << "blue hours";
    QTest::newRow("dash single") << "Night Drive \u2013 Single"
                                 << "night drive";
    // One ending is cut, not a series: "(Live)" goes and "(Deluxe)" stays.
    QTest::newRow("only last group") << "Field Notes (Deluxe) (Live)"
                                     << "field notes (deluxe)";
    QTest::newRow("not an edition") << "Live at the Hall (Side A)"
                                    << "live at the hall (side a)";
}

void ResearchMatchingTest::cleanTitles() {
    QFETCH(QString, title);
    QFETCH(QString, clean);
    QCOMPARE(cleanCatalogTitle(title), clean);
}

void ResearchMatchingTest::catalogAcceptance_data() {
    QTest::addColumn<int>("candidateKind");
    QTest::addColumn<QString>("candidateTitle");
    QTest::addColumn<QString>("candidateArtist");
    QTest::addColumn<int>("wantedKind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<bool>("accepted");
    // The kinds travel as int and are cast back in the test, so only plain types go through these
    // columns.
    const int album = int(CanvasNodeKind::album), song = int(CanvasNodeKind::song),
              artist = int(CanvasNodeKind::artist);
    QTest::newRow("other kind") << song << "Blue"
                                << "Owls" << album << "Blue"
                                << "Owls" << false;
    // Equal titles aren't enough for an album: without a wanted artist it is refused.
    QTest::newRow("no wanted artist") << album << "Blue"
                                      << "Owls" << album << "Blue"
                                      << "" << false;
    // "Owls" lies within "The Owls" and has four letters, but the containment that helps album
    // titles doesn't apply to artist names.
    QTest::newRow("artist word differs") << artist << "The Owls"
                                         << "" << artist << "Owls"
                                         << "" << false;
    // Accent, case, hyphen and "!" are all folded, which makes both sides "elan vital". The empty
    // artist is no obstacle for this kind.
    QTest::newRow("artist folded") << artist << "Élan-Vital!"
                                   << "" << artist << "elan vital"
                                   << "" << true;
    QTest::newRow("continuation") << album << "Blue Hours: Live at the Hall"
                                  << "Owls" << album << "Blue Hours"
                                  << "Owls" << true;
    // "Blue" stands in the middle here, and its four letters are enough. "Sea" in the next row has
    // three and doesn't open the title, so it is refused.
    QTest::newRow("contained 4+") << album << "Deep Blue Sea"
                                  << "Owls" << album << "Blue"
                                  << "Owls" << true;
    QTest::newRow("short, no prefix") << album << "Deep Sea"
                                      << "Owls" << album << "Sea"
                                      << "Owls" << false;
    QTest::newRow("credited with friends") << song << "Blue"
                                           << "The Owls & Friends" << song << "Blue"
                                           << "the owls" << true;
    // The rule runs one way: the catalog title may be longer than the wanted one, as in
    // "continuation", but not shorter.
    QTest::newRow("catalog shorter") << song << "Blue"
                                     << "Owls" << song << "Blue Hours"
                                     << "Owls" << false;
}

void ResearchMatchingTest::catalogAcceptance() {
    QFETCH(int, candidateKind);
    QFETCH(QString, candidateTitle);
    QFETCH(QString, candidateArtist);
    QFETCH(int, wantedKind);
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(bool, accepted);
    const auto candidate = item(CanvasNodeKind(candidateKind), candidateTitle, candidateArtist);
    QCOMPARE(bestCatalogMatch(candidate, title, artist, CanvasNodeKind(wantedKind)).has_value(), accepted);
    // No candidate means no match, whatever the row asks for.
    QVERIFY(!bestCatalogMatch(std::nullopt, title, artist, CanvasNodeKind(wantedKind)));
}

void ResearchMatchingTest::resultCard() {
    MusicItemSummary plain =
        item(CanvasNodeKind::playlist, QStringLiteral("Mix"), QStringLiteral("Me"), QStringLiteral("pl.1"));
    QJsonObject card = resultCardDictionary(plain, QString());
    // No artwork address is set on this item, so the card gets one built from the id.
    QCOMPARE(card.value(QStringLiteral("artworkUrl")).toString(), QStringLiteral("lirn-art://item/pl.1"));
    QCOMPARE(card.value(QStringLiteral("kind")).toString(), QStringLiteral("playlist"));
    // Values that aren't set leave no key at all, rather than a zero or an empty text.
    QVERIFY(!card.contains(QStringLiteral("releaseYear")) &&
            !card.contains(QStringLiteral("durationSeconds")) &&
            !card.contains(QStringLiteral("albumTitle")));
    // The kind note isn't carried over: the card says "song".
    MusicItemSummary note = item(CanvasNodeKind::note, QStringLiteral("N"), QString());
    note.releaseYear = 1999;
    note.artworkURLString = QStringLiteral("https://img.example/1.jpg");
    card = resultCardDictionary(note, QStringLiteral("why"));
    QCOMPARE(card.value(QStringLiteral("kind")).toString(), QStringLiteral("song"));
    QCOMPARE(card.value(QStringLiteral("releaseYear")).toInt(), 1999);
    QCOMPARE(card.value(QStringLiteral("notes")).toString(), QStringLiteral("why"));
}

void ResearchMatchingTest::replies_data() {
    // This column picks the decoder in replies(): "report", "curate" and "bridge" by name, and
    // "pass" through the final else.
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("empty report") << "report"
                                  << "{}" << true;
    QTest::newRow("minimal finding") << "report"
                                     << R"({"findings":[{"indices":[0],"label":"l","detail":"d"}]})" << true;
    // One bad finding fails the whole report; the good one before it isn't kept.
    QTest::newRow("null label fails all")
        << "report"
        << R"({"findings":[{"indices":[0],"label":"l","detail":"d"},{"indices":[0],"label":null,"detail":"d"}]})"
        << false;
    // A null list is accepted like a missing one. The number under "Essay" does no harm either, so
    // a key in that spelling isn't type-checked.
    QTest::newRow("null findings") << "report"
                                   << R"({"findings":null,"Essay":5})" << true;
    QTest::newRow("fractional index")
        << "report"
        << R"({"findings":[{"indices":[0.5],"label":"l","detail":"d"}]})" << false;
    QTest::newRow("x as text") << "curate"
                               << R"({"items":[{"x":"1"}]})" << false;
    // A JSON integer is accepted for x and read as the double 1.0, and fromIndex may be null.
    QTest::newRow("x as integer") << "curate"
                                  << R"({"items":[{"x":1}],"edges":[{"fromIndex":null}]})" << true;
    QTest::newRow("fromIndex as text") << "curate"
                                       << R"({"edges":[{"fromIndex":"1"}]})" << false;
    QTest::newRow("reference not an object") << "curate"
                                             << R"({"items":[{"references":["x"]}]})" << false;
    // Evidence in a bridge reply is a single object that may be empty. In a pass reply it is a
    // list, so the same {} fails in the next row.
    QTest::newRow("empty reference") << "bridge"
                                     << R"({"steps":[{"evidence":{}}],"finalEvidence":{}})" << true;
    QTest::newRow("evidence not a list") << "pass"
                                         << R"({"evidence":{}})" << false;
    // A reply that breaks off is refused whole, even though it had begun well.
    QTest::newRow("cut off") << "pass"
                             << R"({"evidence":[{"speaker":"a")" << false;
    QTest::newRow("not an object") << "bridge"
                                   << "[]" << false;
}

void ResearchMatchingTest::replies() {
    QFETCH(QString, record);
    QFETCH(QString, json);
    QFETCH(bool, decodes);
    const QByteArray bytes = json.toUtf8();
    bool ok = false;
    QString error;
    if (record == u"report") {
        // Each decoder returns its own result type, so only ok and error leave the branch. The
        // error is read only when ok() is false.
        auto r = ResearchReport::decode(bytes);
        ok = r.ok();
        if (!ok)
            error = r.error().message();
    } else if (record == u"curate") {
        auto r = CurateBoardResponse::decode(bytes);
        ok = r.ok();
        // Picks out the row "x as integer": the text row has a quote after the colon and doesn't
        // match. Reading items->first() needs a row that has items.
        if (ok && json.contains(u"\"x\":1"))
            QCOMPARE(r.value().items->first().x, std::optional<double>(1.0));
        if (!ok)
            error = r.error().message();
    } else if (record == u"bridge") {
        auto r = LineageBridgeResponse::decode(bytes);
        ok = r.ok();
        if (!ok)
            error = r.error().message();
    } else {
        auto r = OmbrelPassResponse::decode(bytes);
        ok = r.ok();
        if (!ok)
            error = r.error().message();
    }
    QCOMPARE(ok, decodes);
    // A refusal has to bring a message; replyFailuresSayWhy checks the wording.
    if (!ok)
        QVERIFY(!error.isEmpty());
}

void ResearchMatchingTest::replyFailuresSayWhy_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("why");
    QTest::addColumn<QString>("message");
    QTest::newRow("a list is no reply")
        << QByteArray("[]") << int(ResearchReplyError::notAnObject)
        << QStringLiteral("The reply could not be read: it is not a JSON object.");
    QTest::newRow("a mistyped field is named")
        << QByteArray(R"({"findings":{}})") << int(ResearchReplyError::mistypedField)
        << QStringLiteral("The reply could not be read: “findings” is not a list.");
    // The place is given as names joined by a dot, without the index of the finding.
    QTest::newRow("a mistyped field inside a finding is named with its place")
        << QByteArray(R"({"findings":[{"indices":[0],"label":1,"detail":"d"}]})")
        << int(ResearchReplyError::mistypedField)
        << QStringLiteral("The reply could not be read: “findings.label” is not a text.");
    // An empty message tells the test to check only the common opening, so the rest of the text
    // isn't fixed for input that isn't JSON.
    QTest::newRow("prose is no reply")
        << QByteArray("Here are the findings") << int(ResearchReplyError::notJSON) << QString();
}

void ResearchMatchingTest::replyFailuresSayWhy() {
    QFETCH(QByteArray, json);
    QFETCH(int, why);
    QFETCH(QString, message);
    const auto decoded = ResearchReport::decode(json);
    // This check comes first because the error is there to read only when decoding failed.
    QVERIFY(!decoded);
    QCOMPARE(int(decoded.error().error), why);
    if (message.isEmpty())
        QVERIFY(decoded.error().message().startsWith(QLatin1String("The reply could not be read: ")));
    else
        QCOMPARE(decoded.error().message(), message);
}

QTEST_MAIN(ResearchMatchingTest)
#include "tst_researchmatching.moc"
