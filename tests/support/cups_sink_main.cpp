// cups-sink OUT_DIR QUEUE: a private CUPS daemon with one raw queue whose
// device is a TCP listener on 127.0.0.1 run here; every connection the queue
// makes is written, whole, to OUT_DIR/doc-N.bin once it closes. Prints
// "CUPS_SERVER=<what a client sets>" and then "ready" on standard output,
// and runs until its standard input closes (the end-to-end script holds it).
// Linux only: the Windows program under Wine reaches this daemon through
// Wine's spooler.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

#include <unistd.h>

#include "support/private_cups.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: cups-sink OUT_DIR QUEUE\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString queue = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(out)) return 1;

    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "cups-sink: %s\n", qPrintable(listener.errorString()));
        return 1;
    }
    int documents = 0;
    QObject::connect(&listener, &QTcpServer::newConnection, &listener, [&] {
        while (QTcpSocket* socket = listener.nextPendingConnection()) {
            auto* bytes = new QByteArray;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, bytes] { *bytes += socket->readAll(); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, bytes, &documents, out] {
                *bytes += socket->readAll();
                QFile file(QDir(out).filePath(QStringLiteral("doc-%1.bin").arg(++documents)));
                if (file.open(QIODevice::WriteOnly)) file.write(*bytes);
                delete bytes;
                socket->deleteLater();
            });
        }
    });

    vireo::test::PrivateCups cups;
    if (const QString error = cups.start(); !error.isEmpty()) {
        std::fprintf(stderr, "cups-sink: %s\n", qPrintable(error));
        return 1;
    }
    if (const QString error = cups.addRawQueue(queue, listener.serverPort()); !error.isEmpty()) {
        std::fprintf(stderr, "cups-sink: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("CUPS_SERVER=%s\nready\n", qPrintable(cups.socketPath()));
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            if (const QString error = cups.jobError(); !error.isEmpty()) {
                std::fprintf(stderr, "cups-sink: %s\n", qPrintable(error));
            }
            QCoreApplication::quit();
        }
    });
    return app.exec();
}
