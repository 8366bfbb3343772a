#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the lines the app core prints (category "tavio.core") while it lives; other messages pass
// on to the previous handler.
class CoreLines {
public:
    CoreLines() : m_previous(qInstallMessageHandler(&CoreLines::handle)) { s_current = this; }
    ~CoreLines() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    CoreLines(const CoreLines &) = delete;
    CoreLines &operator=(const CoreLines &) = delete;

    QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (context.category && qstrcmp(context.category, "tavio.core") == 0)
            s_current->lines.append(message);
        else
            s_current->m_previous(type, context, message);
    }
    inline static CoreLines *s_current = nullptr;
    QtMessageHandler m_previous;
};
