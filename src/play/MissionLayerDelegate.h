#pragma once

// Told the mission drawn for the coming game, once the player pressed start.
class MissionLayerDelegate {
public:
    virtual ~MissionLayerDelegate() = default;
    virtual void doneMissionLayer(int missionIndex) = 0;
};
