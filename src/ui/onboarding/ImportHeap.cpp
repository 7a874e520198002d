/*
 * Downloads album covers a few at a time and drops them onto a pile painted around the central
 * panel. Addresses pass from m_fresh through loadOne into m_results, and takeNextResult turns them
 * into drops at a random pace. Each paint works out a sleeve's place from its age, so the ticker
 * serves only to ask for repaints. Downloads and timers carry the m_generation they started under
 * and do nothing to the pile once it has moved on. Landing places stay in the unit square, so a
 * resize or a taller panel rearranges the pile without changing the drops.
 */
#include "ui/onboarding/ImportHeap.h"

#include "core/Detach.h"
#include "music/MusicService.h"
#include "platform/applemusic/AppleMusicClient.h"
#include "ui/onboarding/FallingSleeve.h"
#include "ui/onboarding/OnboardingMotion.h"

#include <QBuffer>
#include <QEasingCurve>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

namespace lirn {

namespace {

constexpr int maxLoads = 6;
// Settling aims for 87 drops but can remove only landed ones, so this is the ceiling when too many
// are still young.
constexpr int hardCap = 116;
constexpr int idleLimit = 24;

/// The fall's timing: slow start, speeding up until the impact.
double fallProgress(double t) {
    // The curve starts with a slope of about 0.36 (0.12 / 0.33) and ends near 1.64 (0.54 / 0.33).
    // Halfway through its time a sleeve has covered about 34 % of the fall. It is built once, as
    // every sleeve asks for it in each frame.
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.33, 0.12), QPointF(0.67, 0.46), QPointF(1, 1));
        return c;
    }();
    // The clamp holds a sleeve at its landing place once its duration is over.
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

} // namespace

ImportHeap::ImportHeap(MusicService *music, QWidget *parent) : QWidget(parent), m_music(music) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    m_clock.start();
    // An endless one-second loop whose value nobody reads: it drives repaints while something
    // falls. addDrop starts it and paintEvent stops it.
    m_ticker = new QVariantAnimation(this);
    m_ticker->setStartValue(0.0);
    m_ticker->setEndValue(1.0);
    m_ticker->setDuration(1000);
    m_ticker->setLoopCount(-1);
    connect(m_ticker, &QVariantAnimation::valueChanged, this, [this] { update(); });
    if (m_music) {
        connect(m_music->library(), &MusicLibrary::libraryAlbumsChanged, this, &ImportHeap::restart);
        connect(m_music->library(), &MusicLibrary::previewAlbumsChanged, this, &ImportHeap::restart);
    }
    // Picks up albums the service already knew before the signals were connected.
    restart();
}

ImportHeap::~ImportHeap() {
    ++m_generation; // loads still running see they belong to nobody
}

void ImportHeap::setImporting(bool importing) {
    if (m_importing == importing)
        return;
    m_importing = importing;
    // The limit depends on this flag, so a feed that ended at 24 covers has to start again to go
    // on.
    restart();
}

void ImportHeap::setSettingUpAI(bool settingUpAI) {
    if (m_settingUpAI == settingUpAI)
        return;
    m_settingUpAI = settingUpAI;
    // The covers glide to their places around the taller (or shorter) panel with it.
    delete m_zoneMotion.data();
    // Zero means "still at the old zone". The flag has already flipped, so placeOf takes the
    // opposite flag for the starting point. The earlier animation is deleted first, or both would
    // write this value.
    m_zoneGlide = 0;
    m_zoneMotion = onboarding::animateValue(this, 0, 1, Motion::easeInOut(0.22), 0,
                                            m_reduceMotion || !isVisible(), [this](double glide) {
                                                m_zoneGlide = glide;
                                                update();
                                            });
}

QPointF ImportHeap::placeOf(QPointF unit) const {
    const QPointF now = screenPoint(unit, size(), m_settingUpAI);
    if (m_zoneGlide >= 1)
        return now;
    // The covers move in a straight line between their places for the two panel heights; at a
    // glide of 0.25 they have gone a quarter of the way.
    const QPointF before = screenPoint(unit, size(), !m_settingUpAI);
    return before + (now - before) * m_zoneGlide;
}

void ImportHeap::setReduceMotion(bool reduceMotion) {
    if (m_reduceMotion == reduceMotion)
        return;
    m_reduceMotion = reduceMotion;
    restart();
}

// While importing with motion there is no limit here; settling and hardCap keep the pile bounded
// instead.
int ImportHeap::limit() const {
    return m_reduceMotion || !m_importing ? idleLimit : std::numeric_limits<int>::max();
}

// Duplicates stay in the list, and restart filters them out. Items without an address are skipped.
QList<QUrl> ImportHeap::coverURLs(const QList<MusicItemSummary> &previewAlbums,
                                  const QList<MusicItemSummary> &libraryAlbums) {
    QList<QUrl> urls;
    const auto take = [&urls](const MusicItemSummary &item) {
        if (!item.artworkURLString)
            return;
        const QUrl url(*item.artworkURLString);
        if (url.isValid() && url.scheme() == QLatin1String("https"))
            urls.append(url);
    };
    for (const MusicItemSummary &item : previewAlbums)
        take(item);
    for (qsizetype i = 0; i < std::min<qsizetype>(512, libraryAlbums.size()); ++i)
        take(libraryAlbums[i]);
    return urls;
}

void ImportHeap::restart() {
    // A new feed: what is loading is dropped (and tried again, as it never reached seen).
    ++m_generation;
    // Loads of the old generation return before they decrement this, so resetting it cannot make
    // it go negative later.
    m_inFlight = 0;
    m_results.clear();
    m_fresh.clear();
    if (!m_music)
        return;
    // m_seen holds covers handled in earlier feeds; this set catches an album that is both a
    // preview and in the library.
    QSet<QUrl> listed;
    for (const QUrl &url :
         coverURLs(m_music->library()->previewAlbums(), m_music->library()->libraryAlbums()))
        if (!m_seen.contains(url) && !listed.contains(url)) {
            listed.insert(url);
            m_fresh.append(url);
        }
    if (m_fresh.isEmpty())
        return;
    if (m_stack.isEmpty() && !m_reduceMotion) {
        const int generation = m_generation;
        // The first covers wait 200 ms. If the album lists change again in that time, the
        // generation has moved on and only the latest feed's timer pumps.
        QTimer::singleShot(200, this, [this, generation] {
            if (generation == m_generation)
                pump();
        });
        return;
    }
    pump();
}

void ImportHeap::pump() {
    // Only covers already on the pile count towards the limit, so loads under way can overshoot
    // it: with 20 of 24 in place, six may still be running. takeNextResult checks again and leaves
    // the surplus out.
    while (m_inFlight < maxLoads && !m_fresh.isEmpty() && m_stack.size() < limit()) {
        ++m_inFlight;
        // Each load checks on waking that the heap and its feed are still there.
        detach(loadOne(m_fresh.takeFirst(), m_generation));
    }
}

// The address is taken by value because the coroutine outlives the call that passed it a
// temporary.
QCoro::Task<void> ImportHeap::loadOne(QUrl url, int generation) {
    QPointer<ImportHeap> self(this);
    QPointer<MusicService> music = m_music;
    if (!music || !music->client())
        co_return;
    const QUrl address = url;
    auto downloading = music->client()->downloadMedia(address);
    const auto download = co_await downloading;
    // The widget may be gone after the wait, so self has to be tested before m_generation is read.
    if (!self || generation != m_generation)
        co_return;
    --m_inFlight;
    QImage image;
    if (download) {
        QBuffer buffer;
        buffer.setData(download->data);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QSize natural = reader.size();
        // Setting the size before reading makes the reader deliver the small image directly: 3000
        // × 1500 becomes 512 × 256. Smaller images, and those whose size is not known in advance,
        // are read as they are.
        if (natural.isValid() && std::max(natural.width(), natural.height()) > 512)
            reader.setScaledSize(natural.scaled(512, 512, Qt::KeepAspectRatio));
        image = reader.read();
    }
    // A failed download or decode is queued too, with a null image, so that takeNextResult can
    // mark its address as seen.
    m_results.append({address, image});
    // During a pause the timer takes the next result, which keeps drops from landing in bursts
    // when several downloads finish together.
    if (!m_waiting)
        takeNextResult();
}

void ImportHeap::takeNextResult() {
    m_waiting = false;
    if (m_results.isEmpty())
        return;
    if (m_stack.size() >= limit()) {
        ++m_generation; // the heap is full for this feed
        return;
    }
    auto [url, image] = m_results.takeFirst();
    // Marked before the image is checked, so a cover that failed is not requested again by a later
    // feed.
    m_seen.insert(url);
    // One result has been used up, so this tops up the loads before the pause begins.
    pump();
    if (image.isNull()) {
        takeNextResult();
        return;
    }
    addDrop(image);
    // Without motion there is nothing to pace: whatever has arrived is shown at once, up to the
    // limit.
    if (m_reduceMotion) {
        takeNextResult();
        return;
    }
    m_waiting = true;
    std::uniform_int_distribution<int> pause(144, 432);
    const int generation = m_generation;
    QTimer::singleShot(pause(m_random), this, [this, generation] {
        if (generation == m_generation)
            takeNextResult();
        else
            m_waiting = false;
    });
}

void ImportHeap::addDrop(const QImage &image) {
    std::uniform_real_distribution<double> duration(0.38, 0.56);
    std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi);
    Drop drop;
    // Chosen before the drop joins the stack, or it would be measured against itself.
    drop.position = pickPosition();
    drop.id = m_nextID;
    drop.duration = duration(m_random);
    drop.createdMs = m_clock.elapsed();
    drop.angle = angle(m_random);
    drop.image = FallingSleeve::squareCover(image);
    drop.edge = edgeColor(drop.image);
    m_stack.append(drop);
    // Settling rasterises the whole landed pile, so it runs only on every twelfth drop. The new
    // drop is too young to be removed by it.
    if (m_nextID % 12 == 0)
        settle();
    if (m_stack.size() > hardCap)
        m_stack.removeFirst();
    ++m_nextID;
    if (!m_reduceMotion && m_ticker->state() != QAbstractAnimation::Running)
        m_ticker->start();
    update();
}

QPointF ImportHeap::pickPosition() {
    // Of several random places, the one farthest from its nearest neighbour among the last 12
    // drops wins. The first 28 drops get 12 tries to cover the window evenly; later ones get 3.
    const int candidates = m_nextID < 28 ? 12 : 3;
    std::uniform_real_distribution<double> xs(0, 1);
    std::uniform_real_distribution<double> ys(0.045, 1);
    QPointF best;
    double bestScore = -1;
    for (int i = 0; i < candidates; ++i) {
        const QPointF candidate(xs(m_random), ys(m_random));
        double score = std::numeric_limits<double>::infinity();
        for (qsizetype j = std::max<qsizetype>(0, m_stack.size() - 12); j < m_stack.size(); ++j) {
            const QPointF p = m_stack[j].position;
            // Distances are in pixels, not unit coordinates, so a wide window does not distort
            // them. On an empty pile each score is infinite and the first try stands.
            score = std::min(
                score, std::hypot((candidate.x() - p.x()) * width(), (candidate.y() - p.y()) * height()));
        }
        if (i == 0 || score > bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

double ImportHeap::sleeveSide(QSizeF size) {
    return 1.5 * std::min(0.19 * size.width(), 0.275 * size.height());
}

QPointF ImportHeap::screenPoint(QPointF unit, QSizeF size, bool settingUpAI) {
    QPointF g((unit.x() - 0.5) * size.width(), (unit.y() - 0.5) * size.height());
    // For a 1000 × 800 heap the side is 1.5 × min(190, 220) = 285, so e is 185.25 and the zone
    // reaches 383.25 sideways and 309.25 up and down (430.25 with the AI step).
    const double e = 0.65 * sleeveSide(size);
    const double hx = 198 + e;
    const double hy = (settingUpAI ? 245 : 124) + e;
    if (std::abs(g.x()) < hx && std::abs(g.y()) < hy) {
        const auto sign = [](double v) { return v < 0 ? -1.0 : 1.0; };
        // The point leaves by the axis on which it is relatively nearer the border. In that heap,
        // unit (0.6, 0.5) is 100 right of the centre and moves to 383.25 + 12 = 395.25. The 0.12
        // share keeps moved points from lining up on the border. The exact centre goes straight
        // down.
        if (std::abs(g.x()) / hx > std::abs(g.y()) / hy)
            g.setX(sign(g.x()) * (hx + 0.12 * std::abs(g.x())));
        else
            g.setY(sign(g.y()) * (hy + 0.12 * std::abs(g.y())));
    }
    return QPointF(size.width() / 2 + g.x(), size.height() / 2 + g.y());
}

QColor ImportHeap::edgeColor(const QImage &image) {
    if (image.isNull())
        return QColor(Qt::gray);
    const QImage sample = image.scaled(20, 20, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                              .convertToFormat(QImage::Format_RGB32);
    std::array<int, 512> counts{};
    std::array<std::array<qint64, 3>, 512> sums{};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const QRgb pixel = sample.pixel(x, y);
            const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
            // Each channel falls into one of 8 bands: (200, 100, 30) gives 64 × 6 + 8 × 3 + 0 =
            // 408. The sums keep the exact values, so the result is the cell's average and not a
            // rounded band.
            const int cell = 64 * (r / 32) + 8 * (g / 32) + b / 32;
            ++counts[cell];
            sums[cell][0] += r;
            sums[cell][1] += g;
            sums[cell][2] += b;
        }
    const int best = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
    if (counts[best] == 0)
        return QColor(Qt::gray);
    const double n = counts[best] * 255.0;
    return QColor::fromRgbF(float(sums[best][0] / n), float(sums[best][1] / n), float(sums[best][2] / n));
}

QList<int> ImportHeap::dropsToSettle(const QList<Drop> &stack, int landedCount, QSizeF size,
                                     bool settingUpAI) {
    if (landedCount < 32 || size.width() <= 0 || size.height() <= 0)
        return {};
    QImage raster(192, 128, QImage::Format_Grayscale8);
    raster.fill(0);
    {
        QPainter painter(&raster);
        // Each sleeve is painted in a gray that encodes its index plus one, with 0 as background.
        // Smoothed edges would mix grays and credit pixels to the wrong sleeve.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.scale(192 / size.width(), 128 / size.height());
        const double side = sleeveSide(size);
        for (int i = 0; i < landedCount; ++i) {
            const QPointF at = screenPoint(stack[i].position, size, settingUpAI);
            painter.save();
            painter.translate(at);
            painter.rotate(28 * std::sin(stack[i].angle));
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(i + 1, i + 1, i + 1));
            painter.drawRoundedRect(QRectF(-side / 2, -side / 2, side, side), 0.033 * side, 0.033 * side);
            painter.restore();
        }
    }
    // Later sleeves paint over earlier ones, so the pixels left of each gray tell how much of that
    // sleeve still shows.
    std::array<int, 256> visible{};
    for (int y = 0; y < raster.height(); ++y) {
        const uchar *line = raster.constScanLine(y);
        for (int x = 0; x < raster.width(); ++x)
            ++visible[line[x]];
    }
    QList<int> order(landedCount);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return visible[a + 1] < visible[b + 1]; });
    int hidden = 0;
    while (hidden < order.size() && visible[order[hidden] + 1] == 0)
        ++hidden;
    // Removes every fully hidden sleeve, and more if the stack would stay above 87, least visible
    // first and older first on a tie. With 100 drops and 5 hidden, 13 go: those 5 and the next 8.
    const int n = std::min<int>(landedCount, std::max<int>(int(stack.size()) - 87, hidden));
    QList<int> removed = order.mid(0, n);
    // Highest index first, so that removing one does not shift those still to be removed.
    std::sort(removed.begin(), removed.end(), std::greater<int>());
    return removed;
}

void ImportHeap::settle() {
    const qint64 now = m_clock.elapsed();
    int landed = 0;
    // 800 ms exceeds the longest fall plus bounce (0.56 + 0.1 s). The stop at 255 keeps index plus
    // one within a gray byte.
    while (landed < m_stack.size() && landed < 255 && now - m_stack[landed].createdMs > 800)
        ++landed;
    for (int index : dropsToSettle(m_stack, landed, size(), m_settingUpAI))
        m_stack.removeAt(index);
}

void ImportHeap::drawSleeve(QPainter &painter, const Drop &drop, double w, qint64 nowMs) const {
    const QPointF at = placeOf(drop.position);
    const double elapsed = (nowMs - drop.createdMs) / 1000.0;
    const double t = m_reduceMotion ? 1.0 : fallProgress(elapsed / drop.duration);
    // The tiny bounce just after landing: up 0.47 % of the side and back within 0.1 s.
    double bounce = 0;
    if (!m_reduceMotion) {
        const double after = elapsed - drop.duration;
        // Eases both halves of the bounce, which meet at 0.0047 after 0.04 s, so there is no jump
        // at the top.
        const auto smooth = [](double u) { return u * u * (3 - 2 * u); };
        if (after > 0 && after < 0.04)
            bounce = 0.0047 * smooth(after / 0.04);
        else if (after >= 0.04 && after < 0.1)
            bounce = 0.0047 * (1 - smooth((after - 0.04) / 0.06));
    }
    FallingSleeve::Frame frame;
    frame.cover = drop.image;
    frame.edge = drop.edge;
    frame.side = w;
    frame.angle = drop.angle;
    frame.centre = at;
    frame.landingY = at.y();
    frame.progress = t;
    frame.bounce = bounce;
    FallingSleeve::paint(painter, frame);
}

void ImportHeap::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double side = sleeveSide(size());
    const qint64 now = m_clock.elapsed();
    bool moving = false;
    for (const Drop &drop : std::as_const(m_stack)) {
        drawSleeve(painter, drop, side, now);
        // The extra 0.1 s covers the bounce. The ticker stops only after a frame with every sleeve
        // at rest has been painted.
        moving = moving || (now - drop.createdMs) / 1000.0 < drop.duration + 0.1;
    }
    if (!moving && m_ticker->state() == QAbstractAnimation::Running)
        m_ticker->stop();
}

} // namespace lirn
