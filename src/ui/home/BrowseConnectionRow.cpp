/*
 * Builds the widgets for one piece of evidence from top to bottom: who is cited and on what, the
 * quoted context, then buttons for writers and publisher with the source link. All the work
 * happens in the constructor, and afterwards the row just answers clicks by calling the page
 * hooks. The click handlers hold their own copies of hooks, names and record, so the arguments
 * need not outlive construction. The two static text functions can be used without a row, and
 * sourceLabel() falls back on creditLine().
 */
#include "ui/home/BrowseConnectionRow.h"

#include "core/NameKeys.h"
#include "core/TextLimits.h"
#include "music/MusicService.h"
#include "ui/home/BrowsePageStyle.h"
#include "ui/home/BrowsePictureView.h"
#include "ui/home/BrowseSourceLink.h"
#include "ui/window/PlainText.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lirn {

namespace {

// In the connections panel at its smallest width of 660 the side margins of 28 leave at most 604,
// so this limit takes effect in wider places.
constexpr int kMaximumWidth = 640;

} // namespace

// Empty parts are left out before joining, so no stray separator appears. Authors A and B,
// publisher P and a date beginning with 1974 give "A, B · P · 1974"; without authors and date the
// line is just "P".
QString BrowseConnectionRow::creditLine(const EvidenceDTO &evidence) {
    QStringList parts;
    const QString authors = evidence.authors.join(QStringLiteral(", "));
    if (!authors.isEmpty())
        parts.append(authors);
    // The host stands in for a missing publisher; the two don't appear together.
    const QString outlet = evidence.publisher.isEmpty() ? evidence.sourceHost : evidence.publisher;
    if (!outlet.isEmpty())
        parts.append(outlet);
    // The first four characters are taken as they are, without parsing, so this gives a year when
    // the stored date begins with one.
    if (evidence.publishedAt && !evidence.publishedAt->isEmpty())
        parts.append(firstCharacters(*evidence.publishedAt, 4));
    return parts.join(QStringLiteral(" · "));
}

// The result is never empty, so the source link has something to show and to click.
QString BrowseConnectionRow::sourceLabel(const EvidenceDTO &evidence) {
    if (!evidence.sourceTitle.isEmpty())
        return evidence.sourceTitle;
    const QString credit = creditLine(evidence);
    return credit.isEmpty() ? QStringLiteral("Source") : credit;
}

BrowseConnectionRow::BrowseConnectionRow(const EvidenceDTO &evidence, const BrowseRecord &record,
                                         const QHash<QString, BrowseArtist> &artists,
                                         const BrowsePageServices &services, const BrowsePageHooks &hooks,
                                         QWidget *parent)
    : QWidget(parent) {
    using namespace BrowsePageStyle;
    Theme *theme = services.theme;
    setMaximumWidth(kMaximumWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *first = new QHBoxLayout;
    first->setSpacing(10);
    // The hash must be keyed by normaliseName(), or the lookup misses. An artist the collection
    // doesn't know gets no portrait, and the line then begins with the name.
    const auto subject = artists.constFind(normaliseName(evidence.subjectArtist));
    if (subject != artists.cend()) {
        auto *portrait = new BrowsePictureView(theme, services.artwork, 32, -1, this);
        portrait->showPortrait(*subject, services.music);
        first->addWidget(portrait);
    }
    QAbstractButton *subjectLink =
        textLink(evidence.subjectArtist, 16, QFont::DemiBold, PaletteColor::textPrimary, theme, this);
    subjectLink->setToolTip(plainToolTip(QStringLiteral("View ") + evidence.subjectArtist));
    subjectLink->setObjectName(QStringLiteral("subjectLink"));
    const QString subjectName = evidence.subjectArtist;
    connect(subjectLink, &QAbstractButton::clicked, this, [hooks, subjectName, record] {
        // A hook may be unset, in which case the click does nothing. The record goes along so that
        // the artist page can lead back to it.
        if (hooks.onOpenArtist)
            hooks.onOpenArtist(subjectName, record);
    });
    first->addWidget(subjectLink);
    // Evidence that cites this record names the work as plain text. Otherwise the line names the
    // record's artist instead, as a link that opens that artist.
    if (record.isCitedBy(evidence)) {
        first->addWidget(label(QStringLiteral("On ") + evidence.artistWork.value_or(QString()), 13,
                               QFont::Normal, PaletteColor::textTertiary, theme, this));
    } else {
        QAbstractButton *on = textLink(QStringLiteral("On ") + record.artist, 13, QFont::Normal,
                                       PaletteColor::textTertiary, theme, this);
        on->setToolTip(plainToolTip(QStringLiteral("View ") + record.artist));
        on->setObjectName(QStringLiteral("onLink"));
        connect(on, &QAbstractButton::clicked, this, [hooks, record] {
            if (hooks.onOpenArtist)
                hooks.onOpenArtist(record.artist, record);
        });
        first->addWidget(on);
    }
    first->addStretch(1);
    column->addLayout(first);

    // Without a context there is no empty label, which would add a second gap of 12 between the
    // two lines.
    if (!evidence.context.isEmpty()) {
        QLabel *context = label(evidence.context, 15, QFont::Normal, PaletteColor::textPrimary, theme, this);
        context->setWordWrap(true);
        context->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(context);
    }

    auto *last = new QHBoxLayout;
    last->setSpacing(8);
    // Capturing by reference is right for this helper because it runs just within the constructor.
    // The click handler inside it runs later and therefore copies what it needs.
    const auto creditButton = [&](const QString &kind, const QString &name, PaletteColor ink,
                                  const QString &help) {
        QAbstractButton *button = textLink(name, 12, QFont::Medium, ink, theme, this);
        button->setToolTip(plainToolTip(help + name));
        // The same word goes into the lookup target below, so the property tells which kind of
        // credit a button opens.
        button->setProperty("creditKind", kind);
        connect(button, &QAbstractButton::clicked, this, [hooks, kind, name] {
            if (hooks.onOpenCredit)
                hooks.onOpenCredit(CreditLookupTarget{kind, name});
        });
        last->addWidget(button);
    };
    // Authors get a button each here, where creditLine() joins them: two authors and a publisher
    // make three buttons, in that order.
    for (const QString &author : evidence.authors)
        creditButton(QStringLiteral("author"), author, PaletteColor::accentInk,
                     QStringLiteral("Explore other citations by "));
    // The host that creditLine() may show in place of a publisher gets no button, as it isn't a
    // publisher to look up.
    if (!evidence.publisher.isEmpty())
        creditButton(QStringLiteral("publisher"), evidence.publisher, PaletteColor::textSecondary,
                     QStringLiteral("Explore other citations from "));
    m_sourceLink = BrowseSourceLink::make(evidence.sourceURL, sourceLabel(evidence), 12,
                                          PaletteColor::accentInk, services, this);
    // No link is made for some evidence, and sourceLink() then returns null; callers have to test
    // it.
    if (m_sourceLink) {
        m_sourceLink->setToolTip(plainToolTip(evidence.sourceTitle));
        m_sourceLink->setAccessibleName(evidence.sourceTitle.isEmpty() ? creditLine(evidence)
                                                                       : evidence.sourceTitle);
        last->addWidget(m_sourceLink);
    }
    last->addStretch(1);
    column->addLayout(last);
}

} // namespace lirn
