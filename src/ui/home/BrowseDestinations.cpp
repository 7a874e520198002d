#include "ui/home/BrowseDestinations.h"

#include "music/MusicService.h"
#include "ui/home/BrowseView.h"
#include "ui/window/PlaceholderPanel.h"

#include <QPointer>

namespace lirn {

namespace BrowseDestinations {

namespace {

QString notBuilt(const QString &what) {
    return what + QStringLiteral(" is not built yet in this version of Lirn.");
}

} // namespace

QWidget *artistPage(BrowseView &, const BrowseArtist &, const QList<BrowseRelatedArtist> &related,
                    QWidget *parent) {
    if (related.isEmpty())
        return nullptr;
    auto *panel = new PlaceholderPanel(QStringLiteral("Related artists"),
                                       notBuilt(QStringLiteral("The shelf of related artists")), parent);
    panel->setObjectName(QStringLiteral("browseRelatedArtists"));
    panel->setMaximumHeight(160);
    return panel;
}

QWidget *albumPage(BrowseView &screen, const BrowseRecord &record, QWidget *parent) {
    auto *panel = new PlaceholderPanel(record.title, notBuilt(QStringLiteral("The album page")), parent);
    panel->setObjectName(QStringLiteral("browseAlbumPage"));
    QPointer<BrowseView> view(&screen);
    panel->addAction(QStringLiteral("Back"), [view] {
        if (view)
            view->goBack();
    });
    panel->addAction(QStringLiteral("Play Album"), [view, record] {
        if (view)
            view->playRecord(record);
    });
    return panel;
}

QWidget *writersAndPublications(BrowseView &, QWidget *parent) {
    auto *panel = new PlaceholderPanel(
        QStringLiteral("Writers & Publications"),
        notBuilt(QStringLiteral("The strip of most cited writers and publications")), parent);
    panel->setObjectName(QStringLiteral("browseWriters"));
    panel->setMaximumHeight(140);
    return panel;
}

QWidget *connectionsPanel(BrowseView &screen, const BrowseRecord &record, QWidget *parent) {
    auto *panel =
        new PlaceholderPanel(record.title, notBuilt(QStringLiteral("The connections panel")), parent);
    panel->setObjectName(QStringLiteral("browseConnections"));
    QPointer<BrowseView> view(&screen);
    panel->addAction(QStringLiteral("Close"), [view] {
        if (view)
            view->setConnections(std::nullopt);
    });
    return panel;
}

QWidget *creditExplorer(BrowseView &screen, const CreditLookupTarget &target, QWidget *parent) {
    auto *panel = new PlaceholderPanel(target.name, notBuilt(QStringLiteral("The credit explorer")), parent);
    panel->setObjectName(QStringLiteral("browseCreditExplorer"));
    QPointer<BrowseView> view(&screen);
    panel->addAction(QStringLiteral("Close"), [view] {
        if (view)
            view->setCreditTarget(std::nullopt);
    });
    return panel;
}

} // namespace BrowseDestinations

} // namespace lirn
