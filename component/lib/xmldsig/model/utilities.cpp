/*
 * Searches a linked list by key and formats a time as a run of digits; the two functions are
 * independent and keep no state.
 */
#include "xmldsig/model/utilities.h"

#include <chrono>

#include "support/format.h"

namespace vela {

DsigListEntry* dsigFindListEntry(DsigListEntry* first, int key) {
    while (first && first->key != key) first = first->next;
    return first;
}

std::string dsigUtcTimestamp(std::time_t time) {
    using namespace std::chrono;
    const sys_seconds moment{seconds{time}};
    // floor rounds towards the past, so times before 1970 work too: -1 gives the day 1969-12-31, a
    // clock of 23:59:59 and the text 19691231235959000.
    const auto midnight = floor<days>(moment);
    const year_month_day date{midnight};
    const hh_mm_ss clock{moment - midnight};
    return formatText("%04d%02u%02u%02d%02d%02d000", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                      static_cast<int>(clock.seconds().count()));
}

}  // namespace vela
