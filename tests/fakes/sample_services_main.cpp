// Starts the fake outside services for the local sample run and prints their base URLs.
//
//   tavio-sample-services [--port NAME=PORT]... [--media-dir DIR] [--state-dir DIR]
//
// With --state-dir, what a real host would keep between its runs is kept in DIR: the sample
// Webshare's issued login tokens, so a login the app kept stays valid after a restart of both.
// A login is expired with a POST to the Webshare's "/sample/expire_token/" (form field "wst" = the
// token; without it, every token).
// PORT 0 takes an ephemeral port. Each line of output is "NAME URL", then one "setting KEY VALUE"
// line for each further setting the app needs (KEY is "group/name"); a last line "ready" follows
// once every service listens, so a reader knows the list is whole.

#include "tests/fakes/SampleServices.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QHash>
#include <QTextStream>

#include <memory>
#include <vector>

int main(int argc, char **argv) {
    // The artwork host draws its captions with Qt's fonts, which need a GUI application, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fake outside services for the local sample run."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port of one service (0: any)."),
                                        QStringLiteral("name=port"));
    const QCommandLineOption mediaOption(QStringLiteral("media-dir"),
                                         QStringLiteral("Directory whose files the media service serves."),
                                         QStringLiteral("dir"));
    const QCommandLineOption stateOption(QStringLiteral("state-dir"),
                                         QStringLiteral("Directory where the services keep state across runs."),
                                         QStringLiteral("dir"));
    parser.addOption(portOption);
    parser.addOption(mediaOption);
    parser.addOption(stateOption);
    parser.process(app);

    const QList<fakes::SampleService> services = fakes::sampleServices();
    QHash<QString, quint16> ports;
    for (const auto &service : services)
        ports.insert(service.name, service.defaultPort);
    for (const QString &value : parser.values(portOption)) {
        const QString name = value.section(QLatin1Char('='), 0, 0);
        bool ok = false;
        const uint port = value.section(QLatin1Char('='), 1).toUInt(&ok);
        if (!ports.contains(name) || !ok || port > 65535) {
            QTextStream(stderr) << "unknown service or bad port: " << value << '\n';
            return 2;
        }
        ports[name] = quint16(port);
    }

    fakes::SampleOptions options;
    options.mediaDir = parser.value(mediaOption);
    options.stateDir = parser.value(stateOption);
    // All listen first, so each setup can link to the others (the catalogue to the artwork host).
    std::vector<std::unique_ptr<fakes::FakeService>> running;
    for (const auto &service : services) {
        auto fake = std::make_unique<fakes::FakeService>();
        if (!fake->listen(ports.value(service.name)))
            return 1;
        options.baseUrls.insert(service.name, fake->baseUrl());
        running.push_back(std::move(fake));
    }
    QTextStream out(stdout);
    for (std::size_t i = 0; i < running.size(); ++i) {
        services.at(qsizetype(i)).setup(*running[i], options);
        out << services.at(qsizetype(i)).name << ' ' << running[i]->baseUrl().toString() << Qt::endl;
    }
    for (const auto &[key, value] : fakes::sampleSettings())
        out << "setting " << key << ' ' << value << Qt::endl;
    out << "ready" << Qt::endl;
    return app.exec();
}
