/*
 * Wraps a text field in first-strong and pop-directional isolate marks when it holds any character
 * that can change the bidirectional layout, so its direction stays inside the field. Fields
 * without such a character come back unchanged. Isolate marks already in the field are dropped, so
 * the added pair is the only one.
 */
#include "platform/TextIsolation.h"

#include <QChar>

namespace platform {

namespace {

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

bool isIsolateMark(QChar c) {
    const QChar::Direction d = c.direction();
    return d == QChar::DirLRI || d == QChar::DirRLI || d == QChar::DirFSI || d == QChar::DirPDI;
}

bool turnsDirection(char32_t point) {
    switch (QChar::direction(point)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

} // namespace

QString isolated(const QString &field) {
    bool turns = false;
    // Surrogate pairs are joined, so a character outside the basic plane is judged by its own
    // direction. The scan stops at the first character that turns. Plain "abc" never turns and is
    // returned as is.
    for (qsizetype i = 0; i < field.size() && !turns; ++i) {
        char32_t point = field.at(i).unicode();
        if (field.at(i).isHighSurrogate() && i + 1 < field.size() && field.at(i + 1).isLowSurrogate()) {
            point = QChar::surrogateToUcs4(field.at(i), field.at(i + 1));
            ++i;
        }
        turns = turnsDirection(point);
    }
    if (!turns)
        return field;
    QString inner;
    inner.reserve(field.size() + 2);
    inner.append(QChar(kFirstStrongIsolate));
    // Removing inner isolate marks keeps the field from closing the outer isolate early.
    for (const QChar c : field) {
        if (!isIsolateMark(c)) // all of them are in the basic plane
            inner.append(c);
    }
    inner.append(QChar(kPopDirectionalIsolate));
    return inner;
}

} // namespace platform
