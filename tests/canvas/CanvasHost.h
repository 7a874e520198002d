#pragma once

// A host view with the real built page on a real bridge and real defaults, for the tests that
// drive the canvas in the real web view.

#include "WaitUntil.h"
#include "canvas/TldrawCanvasBridge.h"
#include "canvas/host/CanvasWebPage.h"
#include "canvas/host/TldrawCanvasView.h"
#include "core/Defaults.h"
#include "store/CanvasBoard.h"
#include "support/TempXdg.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QTest>
#include <QWebEnginePage>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace lirn::test {

struct Report {
    QUuid boardID;
    QString document;
    qint64 itemCount = 0;
    bool edited = false;

    QJsonObject object() const { return QJsonDocument::fromJson(document.toUtf8()).object(); }
    /// The titles of the document's music cards, in document order.
    QStringList musicTitles() const {
        QStringList titles;
        for (const QJsonValue &node : object().value(QLatin1String("nodes")).toArray())
            if (node[QLatin1String("type")].toString() == QLatin1String("music"))
                titles.append(node[QLatin1String("data")][QLatin1String("title")].toString());
        return titles;
    }
};

/// A host view on a real bridge with real defaults, showing the page from a resource folder.
struct Host {
    TempXdg xdg;
    Defaults defaults{xdg.configHome() + QStringLiteral("/Lirn/Lirn.conf")};
    TldrawCanvasBridge bridge{defaults};
    QList<Report> reports;
    int readyCalls = 0;
    BoardNativeRecords native;
    std::unique_ptr<TldrawCanvasView> view;

    explicit Host(const QString &root, LirnArtworkSchemeHandler::ArtworkLookup artwork = {}) {
        bridge.onSnapshotChanged = [this](const QUuid &id, const QString &json, qint64 count, bool edited) {
            reports.append({id, json, count, edited});
            return true;
        };
        bridge.onReady = [this] { ++readyCalls; };
        bridge.nativeRecords = [this](const QUuid &) { return native; };
        view = std::make_unique<TldrawCanvasView>(&bridge, std::move(artwork), nullptr, root);
        view->resize(1200, 800);
        QObject::connect(view->webPage(), &CanvasWebPage::consoleMessage, view.get(),
                         [](int level, const QString &message) {
                             if (level >= 2)
                                 qWarning("page: %s", qPrintable(message));
                         });
    }

    /// Shows an empty board, as the user sees it (not covered).
    void showEmptyBoard(const QString &name) {
        CanvasBoard board(name, QString(), QStringLiteral("music.note"));
        board.tldrawSnapshotJSON = QStringLiteral(R"({"version":"reactflow-1","nodes":[],"edges":[]})");
        bridge.setBoardVisible(true);
        view->setBoard(board);
        view->show();
    }
    bool waitReady() {
        return waitUntil([this] { return bridge.isReady(); }, 30000);
    }
    bool waitReports(int count, int timeoutMs = 15000) {
        return waitUntil([this, count] { return reports.size() >= count; }, timeoutMs);
    }
    QList<WebCanvasManifestItem> manifest() { return QCoro::waitFor(bridge.manifest()); }
    QVariant evaluate(const QString &script) {
        QVariant result;
        bool done = false;
        view->webPage()->runJavaScript(script, [&](const QVariant &value) {
            result = value;
            done = true;
        });
        waitUntil([&] { return done; }, 15000);
        return result;
    }
    /// Presses the mouse on `target` at `at` and moves it to `at + first`, then waits until the
    /// view has begun dragging the cards there. The view starts a drag where the pointer is at its
    /// first move, and a busy page is given the moves that came meanwhile as one: moves sent at
    /// once could all be spent starting the drag, and the cards would stay where they were.
    bool beginCardDrag(QWidget *target, QPoint at, QPoint first) {
        QTest::mouseMove(target, at);
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseMove(target, at + first);
        return waitUntil([this] {
            return evaluate(QStringLiteral("!!document.querySelector('.canvas.dragging-cards')")).toBool();
        });
    }
    /// The point in the view a script answers as `[x, y]`, once it answers one; none if it never does.
    std::optional<QPoint> waitPoint(const QString &script) {
        QVariantList at;
        if (!waitUntil([&] {
                at = evaluate(script).toList();
                return at.size() == 2;
            }))
            return std::nullopt;
        return QPoint(qRound(at.value(0).toDouble()), qRound(at.value(1).toDouble()));
    }
};

} // namespace lirn::test
