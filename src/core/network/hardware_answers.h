#pragma once

#include <QString>

#include "core/network/hardware_repository.h"
#include "core/utils/json.h"

// How each answer of the hardware API is read, apart from the call that
// fetched it: the server is outside input, and these are what a hostile or
// broken answer reaches. Each takes the decoded body (always an object, see
// ApiClient) and throws SchemaError for a wrong shape, FormatError for a bad
// date inside a job.
namespace vireo::answers {

AgentCredential pairing(const Json& answer);
PollResult poll(const Json& answer);
PrinterWrite printerWrite(const Json& answer);
// The configuration's new generation, from "meta" (delete, settings).
qint64 generation(const Json& answer);
QString printerTestJobId(const Json& answer);
TemplateWrite templateCreated(const Json& answer);
TemplateWrite templateUpdated(const Json& answer);
TemplatePreview templatePreview(const Json& answer);

}  // namespace vireo::answers
