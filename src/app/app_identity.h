#pragma once

namespace vireo {

// The organisation, program name and version every part of the agent
// reports (and finds its per-user folders by).
void setApplicationIdentity();

}  // namespace vireo
