#pragma once

namespace vireo {

// Where a job stands when the job runner announces it: it has started
// printing, or the server has accepted its result.
enum class JobPhase { printing, resultAccepted };

}  // namespace vireo
