/*
 * Supplies the JSON configuration that server double tests start from, and reads a log directory
 * back as lines to search. Tests repeat the fixture's numbers literally, such as generation 3,
 * printer 1 and agent 7, so a change here has to be carried into them.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include "core/services/app_logger.h"
#include "tpv_sim.h"

namespace vireo::test {

// A small centre for the POS server double: one agent, one printer.
inline tpvsim::Json simFixture(const std::string& token = "agent-token-1") {
    tpvsim::Json fixture = tpvsim::Json::parse(R"({
      "center": {"id": 1, "name": "Bar Test"},
      "generation": 3,
      "config": {
        "min_agent_version": "1.0.0",
        "printers": [{"id": 1, "center_id": 1, "name": "Caja", "function": "caja", "host": "127.0.0.1",
                      "port": 9100, "width_mm": 80, "drawer_enabled": true, "cut_enabled": true,
                      "profile": "termica"}],
        "templates": [],
        "print_settings": {"id": 1, "center_id": 1},
        "cash_registers": []
      }})");
    // The token is added after parsing because the raw string cannot take the parameter in.
    fixture["agents"] = tpvsim::Json::array({{{"id", 7}, {"name", "Caja principal"}, {"token", token}}});
    return fixture;
}

// Every line of every log file in `dir`, in file order.
inline QStringList logLines(const QString& dir) {
    QStringList lines;
    for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
        QFile file(QDir(dir).filePath(name));
        // A file that cannot be opened adds no lines and raises no error.
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            // Text ending in a newline splits into a last empty piece: "a\nb\n" gives "a", "b" and
            // "".
            if (!line.isEmpty()) lines << line;
        }
    }
    return lines;
}

}  // namespace vireo::test
