// The browse pages' connection rows and panel, links, writers strip and artist page, driven
// offscreen with fixture records.
#include "BrowsePageFixtures.h"

#include "LayoutAudit.h"
#include "browse/BrowseCollection.h"
#include "knowledge/SharedFinding.h"
#include "ui/home/BrowseArtistPage.h"
#include "ui/home/BrowseConnectionRow.h"
#include "ui/home/BrowseConnectionsPanel.h"
#include "ui/home/BrowseRelatedArtistsShelf.h"
#include "ui/home/BrowseSourceLink.h"
#include "ui/home/BrowseTileView.h"
#include "ui/home/BrowseWritersStrip.h"
#include "ui/home/CreditFindingCard.h"
#include "ui/home/DelayedTrackProgress.h"
#include "ui/window/Theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace lirn;
using namespace lirn::test;

namespace {

// The album shared by the link, connection, panel and grid tests. Nothing in it varies, so two
// calls give records that compare equal, and the grid test relies on that. The album title and the
// one song are also what the "on" link rows are matched against.
BrowseRecord albumRecord() {
    BrowseRecord made;
    made.title = QStringLiteral("Harbour Lights");
    made.artist = QStringLiteral("Nova Quartet");
    made.id = BrowseCollection::recordKey(made.title, made.artist);
    made.songs = {QStringLiteral("Night Song")};
    return made;
}

// findChildren() looks through nested widgets too, and the first button with exactly this text
// wins. The result is null when none matches, and the callers click it directly, so a label
// changed in the row has to be changed in the tests as well.
QAbstractButton *buttonWithText(const QWidget &parent, const QString &text) {
    for (QAbstractButton *button : parent.findChildren<QAbstractButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

// QtTest runs the private slots; one ending in _data fills the table for the test of the same
// name, which then runs once per row. The widgets report in two ways the tests can read: through
// hooks, which a test fills with its own lambdas, and through openURL, which writes to m_opened.
class BrowsePagesTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init() and cleanup() around each test and each data row, so the theme and the
    // opened addresses of one row don't reach the next.
    void init();
    void cleanup();

    void linksOpenOnlyInTheirPublicForm_data();
    void linksOpenOnlyInTheirPublicForm();
    void creditLine_data();
    void creditLine();
    void connectionRowOnLine_data();
    void connectionRowOnLine();
    void connectionsPanelClosesBeforeItsLinks();
    void writersStrip_data();
    void writersStrip();
    void writersStripShowsTheKeyboard();
    void artistPageRelatedArtists();
    void artistPageEmptyStates_data();
    void artistPageEmptyStates();
    void relatedHelp_data();
    void relatedHelp();
    void albumGridOpensAndOffersBoards();
    void trackProgressShowsOnlyAfterItsDelay();

private:
    // Opening a link becomes an entry in m_opened, so no browser starts. The theme goes in as a
    // raw pointer and the lambda holds this, so a widget built with these services has to be gone
    // before cleanup() drops the theme. The tests' widgets are locals, or children of one, and so
    // they are.
    BrowsePageServices services() {
        BrowsePageServices made;
        made.theme = m_theme.get();
        made.openURL = [this](const QUrl &url) { m_opened.append(url); };
        return made;
    }

    std::unique_ptr<Theme> m_theme;
    // Filled by openURL, possibly after the click has returned, so the tests wait for an entry
    // before they read one.
    QList<QUrl> m_opened;
};

// The list has to start empty: a leftover address would end the next waitUntil() at once.
void BrowsePagesTest::init() {
    m_theme = std::make_unique<Theme>(nullptr, nullptr);
    m_opened.clear();
}

// By now the test function has returned and its widgets are destroyed, so the theme goes after
// what points to it.
void BrowsePagesTest::cleanup() {
    m_theme.reset();
}

// An empty "opened" means that no link widget is made at all, not that a click on it does nothing.
void BrowsePagesTest::linksOpenOnlyInTheirPublicForm_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("opened");

    QTest::newRow("a public https link") << "https://news.example.org/a?b=1"
                                         << "https://news.example.org/a?b=1";
    QTest::newRow("trimmed first") << "  https://news.example.org/a\n"
                                   << "https://news.example.org/a";
    QTest::newRow("plain http") << "http://news.example.org/a"
                                << "";
    // The host here is b.example. What stands before the @ is a user name that looks like a host,
    // so a reader could take it for the destination.
    QTest::newRow("user information hides the real host") << "https://a.example@b.example/"
                                                          << "";
    // User and password are both empty, yet the @ is there. A check for a non-empty user name
    // would let this row through.
    QTest::newRow("an empty user and password") << "https://:@b.example/"
                                                << "";
    QTest::newRow("a host without a dot") << "https://localhost/x"
                                          << "";
    QTest::newRow("another scheme") << "ftp://files.example.org/x"
                                    << "";
    QTest::newRow("a script") << "javascript:alert(1)"
                              << "";
    // QUrl turns the scheme into lower case while parsing, so a check of the parsed scheme alone
    // would accept this row. The refusal has to come from the text as written.
    QTest::newRow("the scheme in capitals") << "HTTPS://news.example.org/a"
                                            << "";
    QTest::newRow("no scheme") << "news.example.org/a"
                               << "";
}

// The same address goes through both widgets, so the album page and the credit explorer can't come
// to differ in what they accept.
void BrowsePagesTest::linksOpenOnlyInTheirPublicForm() {
    QFETCH(QString, source);
    QFETCH(QString, opened);
    // The connection row of an album page, and a card of the credit explorer.
    EvidenceDTO row = evidence(QStringLiteral("Someone"), QStringLiteral("Nova Quartet"), std::nullopt);
    row.sourceURL = source;
    BrowseConnectionRow connection(row, albumRecord(), {}, services(), {});
    SharedFinding finding;
    finding.subject = QStringLiteral("Someone");
    finding.artist = QStringLiteral("Nova Quartet");
    finding.sourceURL = source;
    CreditFindingCard card(finding, {QStringLiteral("author"), QStringLiteral("W")}, std::nullopt,
                           services());
    for (BrowseSourceLink *link : {connection.sourceLink(), card.sourceLink()}) {
        // sourceLink() has to be null exactly when the row expects nothing to open; a null link is
        // then skipped.
        QCOMPARE(link != nullptr, !opened.isEmpty());
        if (!link)
            continue;
        link->click();
        QVERIFY(waitUntil([this] { return !m_opened.isEmpty(); }));
        // Taking the entry out matters: if it stayed, the wait for the card's link would be met by
        // the address the connection row had opened.
        QCOMPARE(m_opened.takeFirst(), QUrl(opened));
    }
}

// The label joins the authors with commas, then adds publisher and year after middle dots, leaving
// out empty parts. The first row has both a publisher and a host, and the host doesn't show.
void BrowsePagesTest::creditLine_data() {
    QTest::addColumn<QStringList>("authors");
    QTest::addColumn<QString>("publisher");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("publishedAt");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label");

    QTest::newRow("authors, publisher and year")
        << QStringList{QStringLiteral("A"), QStringLiteral("B")} << "P"
        << "host.example"
        << "1999-05-01"
        << ""
        << "A, B · P · 1999";
    QTest::newRow("the host stands for an empty publisher") << QStringList() << ""
                                                            << "host.example"
                                                            << ""
                                                            << ""
                                                            << "host.example";
    // A full date is cut to its year, as 1999-05-01 gives 1999 above. "98" is shorter than that
    // and stays as it is.
    QTest::newRow("a short date whole") << QStringList() << "P"
                                        << ""
                                        << "98"
                                        << ""
                                        << "P · 98";
    // With no part to join, a fixed word keeps the label from being empty.
    QTest::newRow("nothing at all") << QStringList() << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "Source";
    // A source title replaces the whole line: author A and publisher P are both set here and
    // neither shows.
    QTest::newRow("the title wins") << QStringList{QStringLiteral("A")} << "P"
                                    << ""
                                    << ""
                                    << "T"
                                    << "T";
}

void BrowsePagesTest::creditLine() {
    QFETCH(QStringList, authors);
    QFETCH(QString, publishedAt);
    EvidenceDTO row;
    row.authors = authors;
    QFETCH(QString, publisher);
    QFETCH(QString, host);
    QFETCH(QString, title);
    row.publisher = publisher;
    row.sourceHost = host;
    row.sourceTitle = title;
    // An empty cell leaves publishedAt at its default instead of assigning an empty text.
    if (!publishedAt.isEmpty())
        row.publishedAt = publishedAt;
    QTEST(BrowseConnectionRow::sourceLabel(row), "label");
}

// The "on" link leads to the record's artist. It is expected when the evidence names another work
// or none, and absent when the work is this album or one of its songs.
void BrowsePagesTest::connectionRowOnLine_data() {
    QTest::addColumn<QString>("work");
    QTest::addColumn<bool>("link");
    // Titles are matched without regard to case, so this is the "Harbour Lights" of albumRecord().
    QTest::newRow("the album itself, in another case") << "harbour LIGHTS" << false;
    QTest::newRow("one of its songs") << "Night Song" << false;
    QTest::newRow("another work") << "Elsewhere" << true;
    QTest::newRow("no work") << "" << true;
}

void BrowsePagesTest::connectionRowOnLine() {
    QFETCH(QString, work);
    QFETCH(bool, link);
    const BrowseRecord record = albumRecord();
    // An empty cell becomes nullopt, which is evidence that names no work, not a work with an
    // empty title.
    EvidenceDTO row = evidence(QStringLiteral("Cited Artist"), record.artist,
                               work.isEmpty() ? std::nullopt : std::optional<QString>(work));
    BrowsePageHooks hooks;
    QList<std::pair<QString, std::optional<BrowseRecord>>> opened;
    hooks.onOpenArtist = [&opened](const QString &name, const std::optional<BrowseRecord> &from) {
        opened.append({name, from});
    };
    BrowseConnectionRow connection(row, record, {}, services(), hooks);
    QAbstractButton *on = connection.findChild<QAbstractButton *>(QStringLiteral("onLink"));
    QCOMPARE(on != nullptr, link);
    connection.findChild<QAbstractButton *>(QStringLiteral("subjectLink"))->click();
    if (on)
        on->click();
    // Both links call the hook before click() returns, so no wait is needed. The subject link
    // gives one entry and the "on" link, where there is one, a second.
    QCOMPARE(opened.size(), link ? 2 : 1);
    QCOMPARE(opened.first().first, QStringLiteral("Cited Artist"));
    // The subject link passes on the record whose page it was clicked on.
    QCOMPARE(opened.first().second, std::optional<BrowseRecord>(record));
    if (link)
        QCOMPARE(opened.last().first, record.artist);
}

// The links call onClose before their own hook. What follows differs: an author link calls its
// hook in a later turn of the event loop, while the subject link has called its hook by the time
// click() returns.
void BrowsePagesTest::connectionsPanelClosesBeforeItsLinks() {
    BrowseRecord record = albumRecord();
    // The first row alone gets an author and a publisher, so these two button texts are looked up
    // there. The subject link is then taken from the second row.
    EvidenceDTO first = evidence(QStringLiteral("First"), record.artist, std::nullopt);
    first.authors = {QStringLiteral("Jane Writer")};
    first.publisher = QStringLiteral("Weekly");
    record.sources =
        BrowseSources(QList<EvidenceDTO>{first, evidence(QStringLiteral("Second"), record.artist, {})});
    BrowsePageHooks hooks;
    QStringList events;
    hooks.onOpenCredit = [&events](const CreditLookupTarget &target) {
        events.append(QStringLiteral("credit ") + target.kind + u' ' + target.name);
    };
    hooks.onOpenArtist = [&events](const QString &name, const std::optional<BrowseRecord> &) {
        events.append(QStringLiteral("artist ") + name);
    };
    BrowseConnectionsPanel panel(record, {}, services(), hooks);
    panel.onClose = [&events] { events.append(QStringLiteral("close")); };
    QCOMPARE(panel.rows().size(), record.sources.size());

    QTest::keyClick(&panel, Qt::Key_Escape);
    QCOMPARE(events, QStringList{QStringLiteral("close")});
    events.clear();

    buttonWithText(*panel.rows().first(), QStringLiteral("Jane Writer"))->click();
    // Straight after the click the close is the sole event. The credit hook must not have run yet,
    // hence the wait for a second event.
    QCOMPARE(events, QStringList{QStringLiteral("close")});
    QVERIFY(waitUntil([&events] { return events.size() == 2; }));
    QCOMPARE(events.last(), QStringLiteral("credit author Jane Writer"));
    events.clear();

    buttonWithText(*panel.rows().first(), QStringLiteral("Weekly"))->click();
    QVERIFY(waitUntil([&events] { return events.size() == 2; }));
    QCOMPARE(events.last(), QStringLiteral("credit publisher Weekly"));
    events.clear();

    // No wait here: both events have to be recorded already, in this order.
    panel.rows().last()->findChild<QAbstractButton *>(QStringLiteral("subjectLink"))->click();
    QCOMPARE(events, (QStringList{QStringLiteral("close"), QStringLiteral("artist Second")}));
}

// The symbol is chosen by kind. "author" gets the pencil, and the other kinds tried get the
// newspaper, even one that is no publication.
void BrowsePagesTest::writersStrip_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("a writer") << "author"
                              << "pencil.line";
    QTest::newRow("a publication") << "publisher"
                                   << "newspaper";
    QTest::newRow("anything else") << "speaker"
                                   << "newspaper";
}

void BrowsePagesTest::writersStrip() {
    QFETCH(QString, kind);
    QTEST(BrowseWritersStrip::chipSymbol(kind), "symbol");
    // The two counts differ so that a swap would show: 5 is the artists, 12 the connections. The
    // ampersand checks that the name reaches the target unchanged, since Qt button texts give & a
    // meaning of its own.
    const CreditSummary credit{kind, QStringLiteral("Jane & Co"), 5, 12};
    QCOMPARE(BrowseWritersStrip::chipHelp(credit), QStringLiteral("12 cited connections across 5 artists"));
    BrowsePageHooks hooks;
    std::optional<CreditLookupTarget> opened;
    hooks.onOpenCredit = [&opened](const CreditLookupTarget &target) { opened = target; };
    BrowseWritersStrip strip({credit}, services(), hooks);
    QCOMPARE(strip.chips().size(), 1);
    QAbstractButton *chip = strip.chips().first();
    QCOMPARE(chip->toolTip(), BrowseWritersStrip::chipHelp(credit));
    // The chip itself shows the number of artists; the connections appear in its tooltip.
    QCOMPARE(chip->findChild<QLabel *>(QStringLiteral("artistCount"))->text(), QStringLiteral("5"));
    chip->click();
    QCOMPARE(opened,
             std::optional<CreditLookupTarget>(CreditLookupTarget{kind, QStringLiteral("Jane & Co")}));
}

// Tab walks the chips (the strip's scroller is no stop of its own) and the chip it is on wears
// an accent ring; the plain capsule looked the same with and without the focus.
void BrowsePagesTest::writersStripShowsTheKeyboard() {
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    // The line edit gives the focus a starting place in front of the strip, so that a single Tab
    // has to land on the first chip.
    auto *before = new QLineEdit(&window);
    column->addWidget(before);
    auto *strip =
        new BrowseWritersStrip({CreditSummary{QStringLiteral("author"), QStringLiteral("Jane Writer"), 3, 7},
                                CreditSummary{QStringLiteral("publisher"), QStringLiteral("Weekly"), 4, 9}},
                               services(), {}, &window);
    column->addWidget(strip);
    window.resize(500, 200);
    window.show();
    window.activateWindow();
    // A widget has the focus only while its window is active, so without this wait hasFocus()
    // could fail whatever the tab order is.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus(Qt::OtherFocusReason);
    QAbstractButton *chip = strip->chips().first();
    // Pending events are handled first, so that the plain picture shows the chip at rest with the
    // focus still in the line edit.
    QCoreApplication::processEvents();
    const QImage plain = chip->grab().toImage();
    QTest::keyClick(before, Qt::Key_Tab);
    QVERIFY(chip->hasFocus());
    const QImage focused = chip->grab().toImage();
    // The ring: the edge at the middle of the chip's left side changes 3:1.
    const QPoint edge(1, chip->height() / 2);
    // grab() gives a picture in device pixels, so the point is scaled before it is read: at a
    // ratio of 2, a chip 30 high is read at (2, 30) and not at (1, 15).
    const double contrast = LayoutAudit::contrast(plain.pixelColor(edge * plain.devicePixelRatio()),
                                                  focused.pixelColor(edge * focused.devicePixelRatio()));
    QVERIFY2(contrast >= 3, qPrintable(QString::number(contrast)));
    // There are two chips, so the next stop after the first has to be the last.
    QTest::keyClick(chip, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), strip->chips().last());
}

void BrowsePagesTest::artistPageRelatedArtists() {
    const BrowseArtist artist{QStringLiteral("Nova Quartet"), QStringLiteral("nova quartet"), {}, {}, {}, {}};
    BrowseRelatedArtist related;
    related.person = BrowseArtist{QStringLiteral("Old Master"), QStringLiteral("old master"), {}, {}, {}, {}};
    related.reason = QStringLiteral("Learned from Old Master");
    related.source = QUrl(QStringLiteral("https://news.example.org/a"));
    BrowsePageHooks hooks;
    QList<std::pair<QString, bool>> opened;
    hooks.onOpenArtist = [&opened](const QString &name, const std::optional<BrowseRecord> &from) {
        opened.append({name, from.has_value()});
    };
    BrowseArtistPage page(artist, {related}, services(), hooks);
    // No albums, no search text and not yet settled: the shelf has to be there before the album
    // refresh is done.
    page.setSections({}, QString(), false);
    QVERIFY(page.relatedShelf());
    QCOMPARE(page.relatedShelf()->tiles().size(), 1);
    QWidget *tile = page.relatedShelf()->tiles().first();
    tile->findChild<QAbstractButton *>(QStringLiteral("relatedName"))->click();
    tile->findChild<QAbstractButton *>(QStringLiteral("relatedPortrait"))->click();
    // Name and portrait both call the hook, and without a record, unlike the subject link of an
    // album page.
    QCOMPARE(opened,
             (QList<std::pair<QString, bool>>{{related.person.name, false}, {related.person.name, false}}));
    BrowseSourceLink *reason = tile->findChild<BrowseSourceLink *>();
    QVERIFY(reason);
    reason->click();
    QVERIFY(waitUntil([this] { return !m_opened.isEmpty(); }));
    QCOMPARE(m_opened.first(), related.source);
    // The menu is made without a parent, so the unique_ptr owns it. The empty text in the expected
    // list is the separator.
    std::unique_ptr<QMenu> menu(page.relatedShelf()->makeMenu(related.person, nullptr));
    QCOMPARE(menuTexts(*menu),
             (QStringList{QStringLiteral("View Artist"), QString(), QStringLiteral("New Board with Artist"),
                          QStringLiteral("Research Influences on New Board")}));

    // A search text hides the shelf; the title stays the artist's name.
    page.setSections({}, QStringLiteral("x"), true);
    QCOMPARE(page.relatedShelf(), nullptr);
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("artistName"))->text(), artist.name);
    // The related artists outlast the search: an empty text brings the shelf back without passing
    // them in again.
    page.setSections({}, QString(), true);
    QVERIFY(page.relatedShelf());
}

// "settled" tells a list that may still fill from a final one. Until the refresh is done the page
// must not say that there are no albums.
void BrowsePagesTest::artistPageEmptyStates_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("settled");
    QTest::addColumn<QString>("text");
    QTest::newRow("still refreshing") << "" << false << "";
    QTest::newRow("refreshed, no albums") << "" << true << "No albums available";
    QTest::newRow("a search that matches nothing") << "zzz" << true << "No matching albums";
}

void BrowsePagesTest::artistPageEmptyStates() {
    QFETCH(QString, query);
    QFETCH(bool, settled);
    const BrowseArtist artist{QStringLiteral("Nova Quartet"), QStringLiteral("nova quartet"), {}, {}, {}, {}};
    BrowseArtistPage page(artist, {}, services(), {});
    page.show();
    page.setSections({}, query, settled);
    QTEST(page.emptyText(), "text");
}

// The middle dot appears when there is a title to follow it, so a reason alone ends without a
// loose separator.
void BrowsePagesTest::relatedHelp_data() {
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("help");
    QTest::newRow("both") << "Learned from X"
                          << "An interview"
                          << "Learned from X · An interview";
    QTest::newRow("no title") << "Learned from X"
                              << ""
                              << "Learned from X";
    QTest::newRow("neither") << ""
                             << ""
                             << "";
}

void BrowsePagesTest::relatedHelp() {
    QFETCH(QString, reason);
    QFETCH(QString, title);
    BrowseRelatedArtist related;
    related.reason = reason;
    related.sourceTitle = title;
    QTEST(BrowseRelatedArtistsShelf::relatedHelp(related), "help");
}

// One group with one album, used in two ways: a click on its tile opens the album, and the tile's
// context menu puts it on a board.
void BrowsePagesTest::albumGridOpensAndOffersBoards() {
    BrowsePageServices with = services();
    with.boards = {board(QStringLiteral("Only"), 3)};
    BrowsePageHooks hooks;
    std::optional<BrowseRecord> opened;
    hooks.onOpenAlbum = [&opened](const BrowseRecord &chosen) { opened = chosen; };
    BoardCalls calls;
    calls.attach(hooks);
    const BrowseArtist artist{QStringLiteral("Nova Quartet"), QStringLiteral("nova quartet"), {}, {}, {}, {}};
    BrowseArtistPage page(artist, {}, with, hooks);
    page.resize(800, 600);
    page.setSections({BrowseAlbumGroup{QStringLiteral("Albums"), {albumRecord()}}}, QString(), true);
    page.show();
    // Tile positions are read next, so the page has to be on screen at its size of 800 by 600
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.grids().size(), 1);
    BrowseTileView *grid = page.grids().first();
    // The grid has to reach at least to the bottom of its first tile, or the tile would be cut
    // off.
    QVERIFY(grid->height() >= grid->tileRect(0).bottom());
    // The mouse events of a scroll area go to its viewport. The click lands 20 pixels inside the
    // tile, counted from its top left corner.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->tileRect(0).topLeft() + QPoint(20, 20));
    QCOMPARE(opened, std::optional<BrowseRecord>(albumRecord()));
    std::unique_ptr<QMenu> menu(grid->makeContextMenu(0, nullptr));
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Play Album"));
    // The board's name is the text of its menu entry. The call may arrive after trigger() has
    // returned, hence the wait.
    menuAction(*menu, QStringLiteral("Only"))->trigger();
    QVERIFY(waitUntil([&calls] { return !calls.calls.isEmpty(); }));
    QCOMPARE(calls.calls.first().board->name, QStringLiteral("Only"));
    QCOMPARE(calls.calls.first().item.title, albumRecord().title);
}

// show() starts the delay and isShown() tells whether the line has appeared, so the two differ
// until the delay is over.
void BrowsePagesTest::trackProgressShowsOnlyAfterItsDelay() {
    DelayedTrackProgress progress(m_theme.get());
    progress.show();
    QVERIFY(!progress.isShown());
    QVERIFY(waitUntil([&progress] { return progress.isShown(); }));
    // Each attempt gets a new line, hidden again until its own delay has passed.
    DelayedTrackProgress retry(m_theme.get());
    retry.show();
    QVERIFY(!retry.isShown());
    // Gone before the delay ends: it never shows.
    DelayedTrackProgress closed(m_theme.get());
    closed.show();
    closed.hide();
    QVERIFY(waitUntil([&retry] { return retry.isShown(); }));
    QVERIFY(!closed.isShown());
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, below the class.
QTEST_MAIN(BrowsePagesTest)
#include "tst_browsepages.moc"
