#pragma once

#include "../browse/BrowseFixtures.h"

#include "core/Defaults.h"
#include "core/NameKeys.h"
#include "store/InfluenceEvidence.h"
#include "store/LirnStorage.h"
#include "store/StoreContext.h"
#include "support/SignedInMusicService.h"
#include "ui/home/BrowseView.h"
#include "ui/window/Theme.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace lirn::test {

/// The browse screen on real store files and the real music service, signed in to the loopback
/// Apple Music fake, with boards and cited evidence of the test's own.
struct SignedInScreen {
    QTemporaryDir dir;
    Defaults defaults{dir.path() + QStringLiteral("/Lirn.conf")};
    std::unique_ptr<LirnStorage> storage = LirnStorage::open(dir.path() + QStringLiteral("/data")).value();
    SignedInMusicService music;
    Theme theme{nullptr, nullptr};
    QList<CanvasBoard> boards;
    std::unique_ptr<BrowseView> view;
    int sources = 0;

    /// Signs the music service in; false when a step failed (the test has failed then).
    bool start() {
        music.start(defaults, QStringLiteral("lirn.test.browsesignedin"));
        return !QTest::currentTestFailed();
    }

    AppleMusicFake &fake() { return *music.fake; }

    void addBoard(const QString &name, const QJsonArray &nodes) {
        CanvasBoard board(name, QString(), QStringLiteral("square.grid.2x2"));
        board.tldrawSnapshotJSON = test::board(name, nodes).documentJSON;
        boards.append(board);
    }

    /// "subject|influence" or "subject|influence|work".
    void addEvidence(const QString &row) {
        const QStringList parts = row.split(QLatin1Char('|'));
        InfluenceEvidenceInit init;
        init.subjectArtist = parts.at(0);
        init.influencedArtist = parts.at(1);
        if (parts.size() > 2)
            init.artistWork = parts.at(2);
        init.sourceURL = QStringLiteral("https://press.example/review-") + QString::number(++sources);
        init.sourceTitle = QStringLiteral("Review");
        // The screen reads evidence newest first: rows listed first are the newest, and no two
        // share an instant, however fast they are added.
        init.discoveredAt = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC).addSecs(-sources);
        storage->knowledge().insert(InfluenceEvidence(init));
    }

    /// Shows the screen and waits for its first collection and the lookups that follow it.
    bool open() {
        if (!storage->knowledge().save().ok())
            return false;
        view = std::make_unique<BrowseView>(&storage->knowledge(), music.service.get(), &theme);
        view->resize(1200, 800);
        view->setBoards(boards);
        view->setScreenVisible(true);
        return QTest::qWaitFor(
            [&] { return !view->loading() && view->completedInputs() && !view->resolving(); }, 20000);
    }

    /// Opens an artist's page and waits until its refresh pass is acknowledged.
    bool openArtistPage(const QString &name) {
        view->show(BrowseSection::discover, normaliseName(name), false);
        return QTest::qWaitFor(
            [&] { return view->completedProfileRefresh() == view->navigation().refreshID; }, 20000);
    }

    /// The catalog artists whose albums were asked for, in order.
    QStringList albumListings() const {
        QStringList ids;
        for (const RecordedRequest &request : music.fake->requestsUnder(QStringLiteral("/v1/catalog/")))
            if (request.path.contains(QStringLiteral("/artists/")) &&
                AppleMusicFake::queryList(request, QStringLiteral("include")).contains(u"albums"))
                ids.append(request.path.section(QLatin1Char('/'), -1));
        return ids;
    }

    /// The terms of the catalog album searches, in order.
    QStringList albumSearches() const {
        QStringList terms;
        for (const RecordedRequest &request : music.fake->requests())
            if (request.path.endsWith(QStringLiteral("/search")) &&
                AppleMusicFake::queryList(request, QStringLiteral("types")) ==
                    QStringList{QStringLiteral("albums")})
                terms.append(request.queryValue(QStringLiteral("term")));
        return terms;
    }
};

} // namespace lirn::test
