# Precompiled headers: the heavy third-party headers (the standard library,
# Qt, QCoro, nlohmann, cpp-httplib) that nearly every file of a library
# includes are parsed once per library instead of once per file, which is
# a large part of what a file costs to compile. Our own headers stay out, so
# editing one never rebuilds a header image. Every file still includes what it
# uses: a forgotten include of one of these would compile here and fail
# elsewhere (-DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them).
set(VIREO_PCH_STD <algorithm> <chrono> <functional> <memory> <optional> <string> <utility> <vector>)
set(VIREO_PCH_CORE ${VIREO_PCH_STD} <QByteArray> <QDateTime> <QDir> <QFile> <QList> <QObject> <QString>
                   <QTimer> <QNetworkReply> <QCoroTask> <nlohmann/json.hpp>)
set(VIREO_PCH_GUI ${VIREO_PCH_CORE} <QEvent> <QHBoxLayout> <QLabel> <QPainter> <QPointer> <QPushButton>
                  <QVBoxLayout> <QWidget>)
set(VIREO_PCH_TEST ${VIREO_PCH_GUI} <QSignalSpy> <QTemporaryDir> <QTest>)
if(NOT WIN32)  # the Windows build has no cpp-httplib
  list(APPEND VIREO_PCH_TEST <httplib.h>)
endif()
set(VIREO_PCH_SIM ${VIREO_PCH_STD} <map> <mutex> <thread> <httplib.h> <nlohmann/json.hpp>)

# vireo_precompile(TARGET CORE|GUI|TEST|SIM)
function(vireo_precompile target kind)
  target_precompile_headers(${target} PRIVATE ${VIREO_PCH_${kind}})
endfunction()
