// Which reported documents the bridge hands over to be stored, and what it does with the rest.

#include "BridgeFixture.h"
#include "canvas/page/BoardDocumentCheck.h"
#include "store/CanvasBoard.h"

#include <QSignalSpy>
#include <QTest>

using namespace lirn;
using namespace lirn::test;

namespace {

// The test loads kLeft first and kShown second, so kShown is the current board, kLeft is the one
// before it, and kOther is never loaded at all.
const QUuid kShown = QUuid(QStringLiteral("6B29FC40-CA47-1067-B31D-00DD010662DA"));
const QUuid kLeft = QUuid(QStringLiteral("11111111-1111-4111-8111-111111111111"));
const QUuid kOther = QUuid(QStringLiteral("22222222-2222-4222-8222-222222222222"));

// The nodes text is pasted in as raw JSON, so a caller must pass a whole array. The default holds
// one node, which makes 1 the matching item count.
QString boardDocument(const QString &nodes = QStringLiteral("[{\"id\":\"a\"}]")) {
    return QStringLiteral(R"({"version":"reactflow-1","nodes":%1,"edges":[]})").arg(nodes);
}

CanvasBoard board(const QUuid &id) {
    CanvasBoard b(QStringLiteral("Board"), QString(), QStringLiteral("music.note"));
    b.id = id;
    return b;
}

} // namespace

class SnapshotAcceptanceTest : public QObject {
    Q_OBJECT
private slots:
    void reports_data();
    void reports();
};

// Outside the two rows about the card count, the count agrees with the number of nodes in the
// document, so a refusal there has to come from the property the row is named after.
void SnapshotAcceptanceTest::reports_data() {
    QTest::addColumn<QUuid>("boardID");
    QTest::addColumn<QString>("document");
    QTest::addColumn<qint64>("itemCount");
    QTest::addColumn<QString>("stored"); // empty: refused

    // 20000 arrays inside one another, each one closed again: the text is balanced JSON and its
    // count of 1 is right, so only the depth is out of the ordinary.
    const QString deep = QStringLiteral(R"({"version":"reactflow-1","nodes":[{"id":"a","data":)") +
                         QString(20000, QLatin1Char('[')) + QString(20000, QLatin1Char(']')) +
                         QStringLiteral(R"(}],"edges":[]})");
    // The filler alone is as long as the limit, so with the JSON around it the document is over
    // the limit whatever value the constant has.
    const QString huge = QStringLiteral(R"({"version":"reactflow-1","nodes":[{"id":"a","data":")") +
                         QString(BoardDocumentCheck::maximumLength, QLatin1Char('x')) +
                         QStringLiteral(R"("}],"edges":[]})");
    // A high surrogate followed by "y" has no partner and can't be encoded as UTF-8. Its row
    // expects the document to be stored all the same, with one U+FFFD in that place and the rest
    // unchanged.
    const QString surrogate = boardDocument(QStringLiteral("[{\"id\":\"a\",\"text\":\"x") + QChar(0xD800) +
                                            QStringLiteral("y\"}]"));

    QTest::newRow("the shown board") << kShown << boardDocument() << qint64(1) << boardDocument();
    QTest::newRow("the board just left") << kLeft << boardDocument() << qint64(1) << boardDocument();
    QTest::newRow("another board") << kOther << boardDocument() << qint64(1) << QString();
    QTest::newRow("not JSON") << kShown << QStringLiteral("not a board") << qint64(0) << QString();
    QTest::newRow("not a board document")
        << kShown << QStringLiteral(R"({"nodes":[],"edges":[]})") << qint64(0) << QString();
    QTest::newRow("no edge list") << kShown << QStringLiteral(R"({"version":"reactflow-1","nodes":[]})")
                                  << qint64(0) << QString();
    QTest::newRow("negative card count") << kShown << boardDocument() << qint64(-3) << QString();
    QTest::newRow("more cards than nodes") << kShown << boardDocument() << qint64(2) << QString();
    QTest::newRow("nested too deeply") << kShown << deep << qint64(1) << QString();
    QTest::newRow("too large") << kShown << huge << qint64(1) << QString();
    QTest::newRow("half a surrogate pair")
        << kShown << surrogate << qint64(1)
        << boardDocument(QStringLiteral("[{\"id\":\"a\",\"text\":\"x") + QChar(QChar::ReplacementCharacter) +
                         QStringLiteral("y\"}]"));
}

void SnapshotAcceptanceTest::reports() {
    QFETCH(QUuid, boardID);
    QFETCH(QString, document);
    QFETCH(qint64, itemCount);
    QFETCH(QString, stored);

    BridgeFixture f;
    QStringList handed;
    // Only the text is recorded, once per call, so the list shows both what was handed over and
    // how often.
    f.bridge->onSnapshotChanged = [&handed](const QUuid &, const QString &json, qint64, bool) {
        handed << json;
        return true;
    };
    // A spy records only what is emitted after it is made, so it has to exist before the message
    // is handled.
    QSignalSpy refused(f.bridge.get(), &TldrawCanvasBridge::snapshotRefused);
    f.bridge->loadBoard(board(kLeft));
    f.bridge->loadBoard(board(kShown));

    const QJsonObject payload{{QStringLiteral("boardId"), boardID.toString(QUuid::WithoutBraces).toUpper()},
                              {QStringLiteral("snapshotJSON"), document},
                              {QStringLiteral("itemCount"), itemCount},
                              {QStringLiteral("edited"), true}};
    f.bridge->handleMessage(QStringLiteral("snapshotChanged"), QJsonValue(payload));
    // A refusal must be reported exactly once and name the board from the message, even when that
    // board was never loaded. The ids are compared as QUuid values, so the upper case used in the
    // payload makes no difference.
    if (stored.isEmpty()) {
        QCOMPARE(handed, QStringList());
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.first().at(0).toUuid(), boardID);
        QCOMPARE(refused.first().at(1).toString(), canvasBridgeErrorText(CanvasBridgeError::snapshotRefused));
    } else {
        QCOMPARE(handed, QStringList{stored});
        QCOMPARE(refused.size(), 0);
    }
}

QTEST_MAIN(SnapshotAcceptanceTest)

#include "tst_snapshotacceptance.moc"
