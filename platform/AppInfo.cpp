/*
 * Reads the application's information property list, an XML plist, into a QVariantMap. PlistParser
 * walks the document with QXmlStreamReader in recursive descent. parseDocument() finds the single
 * <plist> root, and parseValue() dispatches to parseDict(), parseArray() or a leaf conversion.
 * nextElement() and leafText() skip whitespace, comments and processing instructions but refuse
 * stray text and entities. The first failure message is kept and reported with the reader's line.
 * AppInfo finds the file through a test override, then an environment variable, then the
 * executable's directory, and string() rereads the file on each call.
 */
#include "platform/AppInfo.h"

#include "platform/Logging.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QMutex>
#include <QXmlStreamReader>

namespace platform {

namespace {

// Guards s_testPath, which setPathForTesting() writes and path() reads.
QMutex s_pathMutex;
QString s_testPath;

// Deeper nesting than any real Info.plist; stops a crafted file from exhausting the stack.
constexpr int kMaxDepth = 64;

class PlistParser {
public:
    explicit PlistParser(const QByteArray &bytes) : m_xml(bytes) {}

    std::optional<QVariant> parseDocument() {
        std::optional<QVariant> root;
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::DTD:
                // A DTD itself is allowed; only one that declares entities is refused.
                if (!m_xml.entityDeclarations().isEmpty())
                    return fail(QStringLiteral("entity declarations are not allowed"));
                break;
            case QXmlStreamReader::StartElement:
                // A second top-level element is refused; parsePlistElement() has already consumed
                // the first one through its end tag.
                if (root)
                    return fail(QStringLiteral("content after the root element"));
                if (m_xml.name() != u"plist")
                    return fail(QStringLiteral("the root element is not <plist>"));
                root = parsePlistElement();
                if (!root)
                    return std::nullopt;
                break;
            case QXmlStreamReader::Characters:
                if (!m_xml.isWhitespace())
                    return fail(QStringLiteral("text outside the root element"));
                break;
            case QXmlStreamReader::EntityReference:
                return fail(QStringLiteral("entity references are not allowed"));
            default: // StartDocument, EndDocument, comments, processing instructions
                break;
            }
        }
        // readNext() also reaches the end after an XML error, so an error ending is told apart
        // from a clean one here.
        if (m_xml.hasError())
            return fail(m_xml.errorString());
        if (!root)
            return fail(QStringLiteral("no <plist> element"));
        return root;
    }

    // The line is where the reader stopped, which for a failure is at or near the first problem.
    QString error() const { return QStringLiteral("line %1: %2").arg(m_xml.lineNumber()).arg(m_error); }

private:
    std::nullopt_t fail(const QString &message) {
        // Keeps only the first message, and prefers the reader's own error when it has one.
        if (m_error.isEmpty())
            m_error = m_xml.hasError() ? m_xml.errorString() : message;
        return std::nullopt;
    }

    // Moves to the next start or end element, allowing only whitespace, comments and processing
    // instructions in between.
    bool nextElement() {
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
            case QXmlStreamReader::EndElement:
                return true;
            case QXmlStreamReader::Characters:
                if (!m_xml.isWhitespace()) {
                    fail(QStringLiteral("unexpected text"));
                    return false;
                }
                break;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                break;
            case QXmlStreamReader::EntityReference:
                fail(QStringLiteral("entity references are not allowed"));
                return false;
            // Any other token, such as a DTD or an end of document at this point, counts as
            // malformed.
            default:
                fail(QStringLiteral("malformed document"));
                return false;
            }
        }
        fail(QStringLiteral("unexpected end of document"));
        return false;
    }

    // The text content of a leaf element; the reader stands on its start element.
    std::optional<QString> leafText() {
        // Text pieces are joined, with comments between them skipped, so "ab<!--x-->cd" reads as
        // "abcd".
        QString text;
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::Characters:
                text += m_xml.text();
                break;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                break;
            case QXmlStreamReader::EndElement:
                return text;
            case QXmlStreamReader::EntityReference:
                return fail(QStringLiteral("entity references are not allowed"));
            default:
                // A start element inside a leaf is refused; m_currentLeaf names the leaf being
                // read.
                return fail(QStringLiteral("<%1> holds an element").arg(m_currentLeaf));
            }
        }
        return fail(QStringLiteral("unexpected end of document"));
    }

    std::optional<QVariant> parsePlistElement() {
        if (!nextElement())
            return std::nullopt;
        if (m_xml.isEndElement())
            return fail(QStringLiteral("<plist> is empty"));
        std::optional<QVariant> value = parseValue(0);
        if (!value || !nextElement())
            return std::nullopt;
        if (!m_xml.isEndElement())
            return fail(QStringLiteral("<plist> holds more than one value"));
        return value;
    }

    // Parses the value whose start element the reader stands on.
    std::optional<QVariant> parseValue(int depth) {
        // The root value has depth 0 and each dict or array adds one, so a value at depth 65 is
        // refused and the recursion stays bounded.
        if (depth > kMaxDepth)
            return fail(QStringLiteral("nested too deeply"));
        const QString name = m_xml.name().toString();
        if (name == u"dict")
            return parseDict(depth);
        if (name == u"array")
            return parseArray(depth);

        m_currentLeaf = name;
        const std::optional<QString> text = leafText();
        if (!text)
            return std::nullopt;
        // String contents keep their whitespace; every other leaf is trimmed first.
        if (name == u"string")
            return QVariant(*text);
        const QString trimmed = text->trimmed();
        if (name == u"integer") {
            bool ok = false;
            // Base 10 only; a number outside the 64-bit range also fails the conversion and is
            // refused.
            const qint64 number = trimmed.toLongLong(&ok, 10);
            return ok ? std::optional<QVariant>(QVariant::fromValue(number)) : fail(badValue(name));
        }
        if (name == u"real") {
            bool ok = false;
            const double number = trimmed.toDouble(&ok);
            return ok ? std::optional<QVariant>(QVariant(number)) : fail(badValue(name));
        }
        if (name == u"true" || name == u"false") {
            // Both <true/> and <true>  </true> are accepted, since the content is trimmed first.
            if (!trimmed.isEmpty())
                return fail(QStringLiteral("<%1/> must be empty").arg(name));
            return QVariant(name == u"true");
        }
        if (name == u"date") {
            // The date is converted to UTC, so stored values can be compared regardless of the
            // offset they were written with.
            const QDateTime date = QDateTime::fromString(trimmed, Qt::ISODate);
            return date.isValid() ? std::optional<QVariant>(QVariant(date.toUTC())) : fail(badValue(name));
        }
        if (name == u"data") {
            QByteArray base64 = trimmed.toLatin1();
            // Plist data is often wrapped over several lines; the whitespace is removed so that
            // strict decoding does not abort on it.
            base64.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
            const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
            return decoded ? std::optional<QVariant>(QVariant(*decoded)) : fail(badValue(name));
        }
        return fail(QStringLiteral("unknown element <%1>").arg(name));
    }

    std::optional<QVariant> parseArray(int depth) {
        QVariantList list;
        for (;;) {
            if (!nextElement())
                return std::nullopt;
            if (m_xml.isEndElement())
                return QVariant(list);
            std::optional<QVariant> item = parseValue(depth + 1);
            if (!item)
                return std::nullopt;
            list.append(std::move(*item));
        }
    }

    std::optional<QVariant> parseDict(int depth) {
        QVariantMap map;
        for (;;) {
            if (!nextElement())
                return std::nullopt;
            if (m_xml.isEndElement())
                return QVariant(map);
            // Keys and values must alternate: each entry starts with a <key>.
            if (m_xml.name() != u"key")
                return fail(QStringLiteral("<dict> entry without <key>"));
            m_currentLeaf = QStringLiteral("key");
            const std::optional<QString> key = leafText();
            // leafText() has consumed </key>, so nextElement() moves on to the value's start
            // element.
            if (!key || !nextElement())
                return std::nullopt;
            // An end element here is </dict> directly after a key.
            if (m_xml.isEndElement())
                return fail(QStringLiteral("key \"%1\" has no value").arg(*key));
            std::optional<QVariant> value = parseValue(depth + 1);
            if (!value)
                return std::nullopt;
            // A repeated key replaces the earlier value.
            map.insert(*key, std::move(*value));
        }
    }

    // Names only the element: the value may be a credential.
    static QString badValue(const QString &element) {
        return QStringLiteral("<%1> holds a malformed value").arg(element);
    }

    QXmlStreamReader m_xml;
    QString m_error;
    QString m_currentLeaf;
};

QString executableDir() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object, the directory comes from the target of the /proc/self/exe
    // link.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

} // namespace

std::optional<QVariantMap> AppInfo::readPropertyList(const QString &path, QString *errorMessage) {
    auto failWith = [errorMessage](const QString &message) -> std::optional<QVariantMap> {
        if (errorMessage)
            *errorMessage = message;
        return std::nullopt;
    };
    QFile file(path);
    // An open failure reports the file's own error text.
    if (!file.open(QIODevice::ReadOnly))
        return failWith(file.errorString());
    return parsePropertyList(file.readAll(), errorMessage);
}

std::optional<QVariantMap> AppInfo::parsePropertyList(const QByteArray &data, QString *errorMessage) {
    PlistParser parser(data);
    const std::optional<QVariant> root = parser.parseDocument();
    auto failWith = [errorMessage](const QString &message) -> std::optional<QVariantMap> {
        if (errorMessage)
            *errorMessage = message;
        return std::nullopt;
    };
    if (!root)
        return failWith(parser.error());
    // A plist whose root is an array or a leaf value is refused.
    if (root->metaType().id() != QMetaType::QVariantMap)
        return failWith(QStringLiteral("the root value is not a dictionary"));
    return root->toMap();
}

QString AppInfo::path() {
    {
        QMutexLocker lock(&s_pathMutex);
        // The override is read under the lock, and the lock is released before the environment is
        // consulted.
        if (!s_testPath.isEmpty())
            return s_testPath;
    }
    const QString fromEnvironment = qEnvironmentVariable("TAVIO_INFO_PLIST");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QDir(executableDir()).filePath(QStringLiteral("Info.plist"));
}

void AppInfo::setPathForTesting(const QString &path) {
    QMutexLocker lock(&s_pathMutex);
    s_testPath = path;
}

std::optional<QVariantMap> AppInfo::mainInfo() {
    const QString file = path();
    // A missing file is not treated as an error and is only logged for debugging; a file that
    // exists but cannot be parsed logs a warning.
    if (!QFileInfo::exists(file)) {
        qCDebug(lcPlatform) << "No information property list at" << file;
        return std::nullopt;
    }
    QString error;
    std::optional<QVariantMap> info = readPropertyList(file, &error);
    if (!info)
        qCWarning(lcPlatform).noquote() << "Cannot read the information property list" << file << "-" << error;
    return info;
}

std::optional<QString> AppInfo::string(const QString &key) {
    const std::optional<QVariantMap> info = mainInfo();
    if (!info)
        return std::nullopt;
    const auto it = info->constFind(key);
    // A value of another type under the key, such as an integer, gives no value and is not
    // converted.
    if (it == info->cend() || it->metaType().id() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

} // namespace platform
