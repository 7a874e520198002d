/*
 * Scores how far an album title strays from the plain edition by adding up four independent groups
 * of substring tests on its lowercased form; each group counts once, however many of its words
 * occur.
 */
#include "music/AlbumEditionPenalty.h"

#include <initializer_list>

namespace lirn {

namespace {

bool containsAny(const QString &text, std::initializer_list<QLatin1StringView> words) {
    for (QLatin1StringView word : words) {
        if (text.contains(word))
            return true;
    }
    return false;
}

} // namespace

int albumEditionPenalty(const QString &title) {
    const QString t = title.toLower();
    // The groups overlap on purpose of the sum: "Super Deluxe Edition" gets 4 here, 3 for "deluxe"
    // and 2 for "edition", 9 in all.
    int penalty = containsAny(t, {QLatin1StringView("super deluxe"), QLatin1StringView("box set")}) ? 4 : 0;
    if (containsAny(t, {QLatin1StringView("deluxe"), QLatin1StringView("expanded"),
                        QLatin1StringView("anniversary")}))
        penalty += 3;
    if (containsAny(t,
                    {QLatin1StringView("remaster"), QLatin1StringView("mix"), QLatin1StringView("edition")}))
        penalty += 2;
    if (containsAny(
            t, {QLatin1StringView("live"), QLatin1StringView("instrumentals"), QLatin1StringView("karaoke")}))
        penalty += 5;
    return penalty;
}

} // namespace lirn
