#pragma once

namespace lum::sql_fundamentals {

// The SQLite busy callback of a DatabaseSession (`session`). `count` is how often it has been called for
// the current lock event. Returns 1 after a pause of about 10 ms, so that SQLite tries again, until the
// count reaches a tenth of the session's busy timeout; then 0, and SQLite reports the database as busy.
int busyHandler(void* session, int count);

}  // namespace lum::sql_fundamentals
