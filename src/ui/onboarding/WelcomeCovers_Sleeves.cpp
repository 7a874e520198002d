/*
 * Supplies the fixed content that the painting and accessibility code read by index. A sleeve's
 * place in its table is its identity: parents, threads, the order of the reveal and the accessible
 * children all refer to it by that number. Entry 0 is the centre and its own parent, and following
 * the parents from any other entry ends there. Both tables give positions as fractions of the
 * widget's width and height, so the layout stretches with the window, and neither changes after it
 * is built.
 */
#include "ui/onboarding/WelcomeCovers.h"

// The collage's content: eighteen records and the documented links between them, a tree rooted
// at the centre record (each entry names the one it is linked to), and the threads that run off
// the window's edges.

namespace lirn {

// Each entry after the first names a parent with a lower index, so a reveal in table order never
// shows a sleeve before the one it hangs from. Following entry 12 gives 8, then 4, then 0.
// Inserting or moving an entry shifts the indices after it, and each parent and thread that uses
// them has to be renumbered; adding at the end, with sleeveCount raised, leaves the others alone.
// A sleeve's connection text tells of its link to its parent, so the two have to be changed
// together.
const std::array<WelcomeCovers::Sleeve, WelcomeCovers::sleeveCount> &WelcomeCovers::sleeves() {
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference and the paint loops can call this freely. x and y give the centre, where the lines
    // meet: entry 0 on a window of 1000 by 800 is at (283, 268.8). Entries 9 and 17 have centres
    // just outside the window, at x = -0.004 and y = 1.012, so the edge cuts them roughly in half.
    // The named fields must keep the order in which the struct declares them.
    static const std::array<Sleeve, sleeveCount> table{{
        {.asset = QStringLiteral("WelcomeLow"),
         .title = QStringLiteral("David Bowie · Low"),
         .connection = QStringLiteral("Made in 1976 at the Château d’Hérouville and finished at Hansa in "
                                      "West Berlin, with Brian Eno and co-producer Tony Visconti."),
         .x = 0.283,
         .y = 0.336,
         .side = 0.233,
         .parent = 0},
        {.asset = QStringLiteral("WelcomeAnotherGreenWorld"),
         .title = QStringLiteral("Brian Eno · Another Green World"),
         .connection = QStringLiteral("Eno’s 1975 album of brief, painterly instrumentals set out the "
                                      "approach Low carried further on its wordless second side."),
         .x = 0.505,
         .y = 0.149,
         .side = 0.165,
         .parent = 0},
        {.asset = QStringLiteral("WelcomeTheIdiot"),
         .title = QStringLiteral("Iggy Pop · The Idiot"),
         .connection = QStringLiteral("Bowie produced and co-wrote The Idiot at the Château d’Hérouville in "
                                      "1976, trying out there the sound he took into Low."),
         .x = 0.082,
         .y = 0.245,
         .side = 0.159,
         .parent = 0},
        {.asset = QStringLiteral("WelcomeJoyDivision"),
         .title = QStringLiteral("Joy Division"),
         .connection = QStringLiteral("The Manchester band first played as Warsaw, a name taken from "
                                      "“Warszawa” on the second side of Low."),
         .x = 0.731,
         .y = 0.365,
         .side = 0.177,
         .isArtist = true,
         .parent = 0},
        {.asset = QStringLiteral("WelcomeTheDownwardSpiral"),
         .title = QStringLiteral("Nine Inch Nails · The Downward Spiral"),
         .connection = QStringLiteral("Trent Reznor kept going back to Low while he wrote and recorded The "
                                      "Downward Spiral in a rented house in Los Angeles."),
         .x = 0.211,
         .y = 0.644,
         .side = 0.17,
         .parent = 0},
        {.asset = QStringLiteral("WelcomeNightclubbing"),
         .title = QStringLiteral("Grace Jones · Nightclubbing"),
         .connection = QStringLiteral("Grace Jones made “Nightclubbing”, which Iggy Pop and Bowie wrote for "
                                      "The Idiot, the title track of her 1981 album."),
         .x = 0.057,
         .y = 0.426,
         .side = 0.122,
         .parent = 2},
        {.asset = QStringLiteral("WelcomeDiscipline"),
         .title = QStringLiteral("King Crimson · Discipline"),
         .connection = QStringLiteral("Robert Fripp, who played guitar on Another Green World, brought King "
                                      "Crimson back in 1981 with Discipline."),
         .x = 0.694,
         .y = 0.119,
         .side = 0.127,
         .parent = 1},
        {.asset = QStringLiteral("WelcomeBlueMonday"),
         .title = QStringLiteral("New Order · Blue Monday"),
         .connection = QStringLiteral("Joy Division’s surviving members wrote it partly so that their "
                                      "sequencers could play an encore without them."),
         .x = 0.802,
         .y = 0.712,
         .side = 0.055,
         .song = SongCredit{QStringLiteral("Blue Monday"), QStringLiteral("New Order")},
         .parent = 3},
        {.asset = QStringLiteral("WelcomeTheManComesAround"),
         .title = QStringLiteral("Johnny Cash · American IV: The Man Comes Around"),
         .connection = QStringLiteral("Johnny Cash recorded “Hurt”, the song that closes The Downward "
                                      "Spiral, for this 2002 album; its video became his farewell."),
         .x = 0.302,
         .y = 0.865,
         .side = 0.136,
         .parent = 4},
        {.asset = QStringLiteral("WelcomeGhostInTheMachine"),
         .title = QStringLiteral("The Police · Ghost in the Machine"),
         .connection = QStringLiteral("Sting gave “Demolition Man” to Grace Jones for Nightclubbing before "
                                      "The Police recorded their own version for this album."),
         .x = -0.004,
         .y = 0.702,
         .side = 0.115,
         .parent = 5},
        {.asset = QStringLiteral("WelcomeRemainInLight"),
         .title = QStringLiteral("Talking Heads · Remain in Light"),
         .connection = QStringLiteral("Adrian Belew played guitar on Remain in Light in 1980, shortly before "
                                      "Robert Fripp asked him into King Crimson."),
         .x = 0.831,
         .y = 0.156,
         .side = 0.114,
         .parent = 6},
        {.asset = QStringLiteral("WelcomeCandyass"),
         .title = QStringLiteral("Orgy · Candyass"),
         .connection = QStringLiteral("Orgy’s 1998 cover of “Blue Monday” turns the song’s sequenced synth "
                                      "line into a riff for heavy, down-tuned guitars."),
         .x = 0.657,
         .y = 0.956,
         .side = 0.121,
         .parent = 7},
        {.asset = QStringLiteral("WelcomeViolator"),
         .title = QStringLiteral("Depeche Mode · Violator"),
         .connection = QStringLiteral("Martin Gore wrote “Personal Jesus” for Violator; Johnny Cash turned "
                                      "it into a stark acoustic blues on American IV."),
         .x = 0.465,
         .y = 0.937,
         .side = 0.106,
         .parent = 8},
        {.asset = QStringLiteral("WelcomeAreWeNotMen"),
         .title = QStringLiteral("Devo · Q: Are We Not Men? A: We Are Devo!"),
         .connection = QStringLiteral("Brian Eno produced Devo’s 1978 debut at Conny Plank’s studio near "
                                      "Cologne, after Bowie had championed the band."),
         .x = 0.338,
         .y = 0.095,
         .side = 0.103,
         .parent = 1},
        {.asset = QStringLiteral("WelcomeTheWall"),
         .title = QStringLiteral("Pink Floyd · The Wall"),
         .connection = QStringLiteral("Reznor has named The Wall, beside Low, as a model for the album-long "
                                      "descent he traced on The Downward Spiral."),
         .x = 0.092,
         .y = 0.868,
         .side = 0.127,
         .parent = 4},
        {.asset = QStringLiteral("WelcomeUnknownPleasures"),
         .title = QStringLiteral("Joy Division · Unknown Pleasures"),
         .connection = QStringLiteral("Martin Hannett produced Unknown Pleasures in 1979 and, after Ian "
                                      "Curtis’s death, New Order’s first album, Movement."),
         .x = 0.942,
         .y = 0.47,
         .side = 0.141,
         .parent = 3},
        {.asset = QStringLiteral("WelcomeLustForLife"),
         .title = QStringLiteral("Iggy Pop · Lust for Life"),
         .connection = QStringLiteral("Iggy Pop and Bowie followed The Idiot within months with Lust for "
                                      "Life, written and recorded quickly at Hansa in Berlin."),
         .x = 0.189,
         .y = 0.112,
         .side = 0.113,
         .parent = 2},
        {.asset = QStringLiteral("WelcomeRubberSoul"),
         .title = QStringLiteral("The Beatles · Rubber Soul"),
         .connection = QStringLiteral("Johnny Cash sang “In My Life”, the Beatles’ look back from Rubber "
                                      "Soul, as one of the quiet farewells on American IV."),
         .x = 0.194,
         .y = 1.012,
         .side = 0.125,
         .parent = 8},
    }};
    // Only entry 3 is marked as an artist, which makes it a circle with its title drawn below, and
    // only entry 7 has a song, which makes it a card with text. The painting code tests for the
    // artist first when it chooses the shadow's shape, so one entry should not be both. For the
    // other entries the title and the connection text reach the user through the accessible
    // elements.
    return table;
}

// A thread starts at the centre of the sleeve whose index comes first and ends at the point given
// by the other two numbers. That point has at least one coordinate outside 0 to 1, so a finished
// thread leaves the window instead of stopping in view. A thread's place in the table is also its
// place in m_thread, which holds how far it has been drawn, so the two must have the same length
// and order.
const std::array<WelcomeCovers::Thread, WelcomeCovers::threadCount> &WelcomeCovers::threads() {
    // The first row on a window of 1000 by 800 runs from sleeve 2 at (82, 196) to (-100, 96) and
    // crosses the left edge at a height of about 151. Three threads leave on the left, three on
    // the right and three at the bottom; sleeve 7 has two of them.
    static const std::array<Thread, threadCount> table{{
        {2, -0.1, 0.12},
        {10, 1.1, 0.24},
        {7, 1.08, 0.63},
        {7, 0.926, 1.14},
        {11, 0.61, 1.1},
        {12, 0.54, 1.11},
        {14, -0.09, 0.97},
        {15, 1.1, 0.34},
        {4, -0.1, 0.54},
    }};
    return table;
}

} // namespace lirn
