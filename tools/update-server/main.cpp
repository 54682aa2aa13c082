// update-server: a local HTTPS update server for trying the agent's self-update
// by hand. It serves the version manifest and the installer, asks for HTTP
// Basic authentication, and sends the installer slowly enough to watch the
// progress bar.
//   update-server [--host 127.0.0.1] [--port 9443] [--version 9.9.9] [--installer FILE]
//                 [--user U] [--password P] [--cert FILE --key FILE] [--rate KIB_PER_S]
//                 [--mandatory] [--notes TEXT] [--wrong-digest] [--no-length]
// Without --installer it serves a stand-in script that writes its arguments to
// "<dir>/installer-ran.txt"; without --cert it makes a throw-away certificate.
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Gives the digest as lowercase hex, high half of each byte first: 0xA5 becomes "a5". The 32 bytes
// of SHA-256 make 64 characters.
std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

std::string base64(const std::string& text) {
    // Each group of up to three bytes becomes four characters, and EVP_EncodeBlock also writes a
    // closing zero byte. Five bytes make two groups, so the buffer is 4 * 2 + 1 = 9 long; the
    // returned count, 8, leaves out the zero, and the resize drops it.
    std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    out.resize(size_t(n));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    int port = 9443;
    std::string version = "9.9.9";
    std::string installer;
    std::string user = "tecnico";
    std::string password = "demo";
    std::string cert;
    std::string key;
    // In KiB per second. The option raises anything below 1 to 1, because a rate of zero would
    // give empty chunks and a download that never advances.
    int rate = 200;
    bool mandatory = false;
    std::string notes;
    bool wrongDigest = false;
    bool noLength = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--host" && hasValue) host = argv[++i];
        else if (arg == "--port" && hasValue) port = std::stoi(argv[++i]);
        else if (arg == "--version" && hasValue) version = argv[++i];
        else if (arg == "--installer" && hasValue) installer = argv[++i];
        else if (arg == "--user" && hasValue) user = argv[++i];
        else if (arg == "--password" && hasValue) password = argv[++i];
        else if (arg == "--cert" && hasValue) cert = argv[++i];
        else if (arg == "--key" && hasValue) key = argv[++i];
        else if (arg == "--rate" && hasValue) rate = std::max(1, std::stoi(argv[++i]));
        else if (arg == "--notes" && hasValue) notes = argv[++i];
        else if (arg == "--mandatory") mandatory = true;
        else if (arg == "--wrong-digest") wrongDigest = true;
        else if (arg == "--no-length") noLength = true;
        else {
            std::cerr << "uso: update-server [--host H] [--port P] [--version V] [--installer FICHERO] [--user U]"
                         " [--password C] [--cert F --key F] [--rate KIB_S] [--mandatory] [--notes TEXTO]"
                         " [--wrong-digest] [--no-length]\n";
            return 2;
        }
    }

    char pattern[] = "/tmp/vireo-update-server-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    // The test is on the certificate alone: a key given without one is replaced by the generated
    // pair.
    if (cert.empty()) {
        cert = dir + "/cert.pem";
        key = dir + "/key.pem";
        // The address goes in as a subjectAltName of type IP because TLS clients compare that
        // field with the address they connect to. It follows that a generated certificate needs a
        // numeric host; with a host name openssl fails and the program stops here.
        const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 7 -subj /CN=" + host +
                                    " -addext subjectAltName=IP:" + host + " -keyout " + key + " -out " + cert +
                                    " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            std::cerr << "update-server: openssl no pudo crear el certificado\n";
            return 1;
        }
    }
    std::string bytes;
    if (installer.empty()) {
        // A shell script that writes each of its arguments on its own line. The 2 MiB of '#' after
        // it form one comment line, which the shell skips; they are there for size. At the default
        // rate they take about 103 chunks, so roughly ten seconds.
        bytes = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + dir + "/installer-ran.txt'\n" +
                std::string(2 * 1024 * 1024, '#') + "\n";
    } else {
        bytes = readFile(installer);
    }

    const std::string origin = "https://" + host + ":" + std::to_string(port);
    // ordered_json keeps the fields in the order written here. For a wrong digest the value still
    // has the 64 digits of a real one, so the client gets as far as comparing it; the size stays
    // true either way.
    nlohmann::ordered_json manifest = {{"version", version},
                                       {"platform", "windows"},
                                       {"url", origin + "/descargas/vireo_setup.exe"},
                                       {"sha256", wrongDigest ? std::string(64, '0') : sha256Hex(bytes)},
                                       {"size", bytes.size()},
                                       {"release_date", "2026-12-15"},
                                       {"mandatory", mandatory},
                                       {"notes", notes}};
    // Built once, since each request is checked by comparing its whole Authorization header with
    // this text.
    const std::string expected = "Basic " + base64(user + ":" + password);

    httplib::SSLServer server(cert.c_str(), key.c_str());
    // Loading the certificate and key happens in the constructor, which reports failure only
    // through is_valid().
    if (!server.is_valid()) {
        std::cerr << "update-server: certificado o clave no válidos\n";
        return 1;
    }
    // On failure this has already filled in the 401 and its challenge, so a handler that gets
    // false must simply return without setting content.
    const auto authorised = [&](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("Authorization") == expected) return true;
        res.status = 401;
        res.set_header("WWW-Authenticate", "Basic realm=\"actualizaciones\"");
        return false;
    };
    server.Get("/actualizaciones/windows/version.json", [&](const httplib::Request& req, httplib::Response& res) {
        // Logged before the credentials are checked, so refused requests show on the console too.
        std::cout << "GET manifiesto" << std::endl;
        if (authorised(req, res)) res.set_content(manifest.dump(2), "application/json");
    });
    server.Get("/descargas/vireo_setup.exe", [&](const httplib::Request& req, httplib::Response& res) {
        std::cout << "GET instalador" << std::endl;
        if (!authorised(req, res)) return;
        // At the default rate of 200 this is 200 * 1024 / 10 = 20480 bytes; at the minimum of 1 it
        // is 102.
        const size_t chunk = size_t(rate) * 1024 / 10;  // ten chunks a second
        // Sends one chunk after a pause and tells whether it was the last. httplib calls it after
        // the handler has returned, so chunk, a local, is captured by value, while bytes belongs
        // to main and can be a reference. The min shortens the final chunk to what is left.
        const auto send = [&bytes, chunk](size_t offset, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const size_t n = std::min(chunk, bytes.size() - offset);
            sink.write(bytes.data() + offset, n);
            return offset + n >= bytes.size();
        };
        if (noLength) {
            // Chunked transfer carries no Content-Length, so the client cannot work out a
            // percentage from the headers. With no length to count towards, httplib keeps calling
            // until done() is called, which is why the result of send matters here. Returning true
            // means carry on, not finished.
            res.set_chunked_content_provider("application/octet-stream",
                                             [send](size_t offset, httplib::DataSink& sink) {
                                                 if (send(offset, sink)) sink.done();
                                                 return true;
                                             });
        } else {
            // Here httplib knows the total and stops by itself once that many bytes have gone out,
            // so the result of send is not needed.
            res.set_content_provider(bytes.size(), "application/octet-stream",
                                     [send](size_t offset, size_t, httplib::DataSink& sink) {
                                         send(offset, sink);
                                         return true;
                                     });
        }
    });
    // Binding is separate from listening so that the summary below is printed only once the port
    // is held.
    if (!server.bind_to_port(host.c_str(), port)) {
        std::cerr << "update-server: no se pudo escuchar en " << host << ":" << port << "\n";
        return 1;
    }
    std::cout << "servidor de actualizaciones: " << origin << "\n"
              << "certificado: " << cert << "\n"
              << "versión ofrecida: " << version << (mandatory ? " (obligatoria)" : "") << "\n"
              << "el instalador de prueba deja sus argumentos en: " << dir << "/installer-ran.txt\n"
              << "para el agente:\n"
              << "  VIREO_UPDATE_ORIGIN=" << origin << " VIREO_UPDATE_USER=" << user
              << " VIREO_UPDATE_PASSWORD=" << password << " VIREO_UPDATE_CA_FILE=" << cert << std::endl;
    // Blocks here serving requests; the handlers refer to main's locals, which stay alive as long
    // as this call runs.
    server.listen_after_bind();
    return 0;
}
