#include "shell/folder_listing.h"

#include <QCollator>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The order the names had when ICU collated every one of them.
QStringList collatedByIcu(QStringList names) {
    const QCollator& collator = shell::nameCollator();
    std::sort(names.begin(), names.end(), [&](const QString& left, const QString& right) {
        const int order = collator.compare(left, right);
        return order != 0 ? order < 0 : left < right;
    });
    return names;
}

} // namespace

// Plain ASCII names are ordered without ICU: the order must be ICU's to the letter, for
// punctuation, letter case, numbers with leading zeros and names that are prefixes of
// others, in short lists (an album) and long ones.
TEST(NameOrder, PlainAsciiNamesComeInTheCollatorsOwnOrder) {
    const QStringList chosen = {
        "Track 10", "track 2", "Track 1", "01 a", "1 a", "001 A", "a",   "A",   "a0",
        "a00",      "a 0",     "_x",      "-x",   "x-1", "x_1",   "x1",  "x.1", "x 1",
        "~",        "!",       "(a)",     "[a]",  "a.b", "a,b",   "9",   "10",  "0",
        "000",      "Z",       "z9z",     "z10z", "a b", "ab",    "a-b", "a'b", "a+b"};
    EXPECT_EQ(
        [&] {
            QStringList sorted = chosen;
            shell::sortByName(sorted);
            return sorted;
        }(),
        collatedByIcu(chosen));

    QRandomGenerator random(24);
    const QString pool = QStringLiteral(" !\"#$%&'()*+,-./0123456789:;<=>?@[\\]^_`{|}~"
                                        "aAbBcCdDhHiIsStTyYzZ0010");
    for (const int count : {5, 16, 17, 400}) {
        QStringList names;
        for (int n = 0; n < count; ++n) {
            QString name;
            for (int length = random.bounded(1, 9); length > 0; --length)
                name += pool.at(random.bounded(pool.size()));
            names << name;
        }
        QStringList sorted = names;
        shell::sortByName(sorted);
        EXPECT_EQ(sorted, collatedByIcu(names)) << count << " names";
    }
}
