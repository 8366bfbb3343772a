#pragma once
// Included before every test source. QTest's QTRY_ waits give up after five seconds, which a loaded
// 2-core build machine running the sanitizer build can take for one turn of a fake service; they
// wait on the event they check either way, so a longer bound only makes a true failure slower.
#include <QTest>

#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 60000)
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, 60000)
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, 60000)
