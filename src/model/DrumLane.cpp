/*
 * Compares two lanes field by field, exactly for everything but the volume, and stops at the first
 * difference.
 */
#include "model/DrumLane.h"

#include <cmath>

bool DrumLane::operator== (const DrumLane& other) const noexcept
{
    // A field added to the lane must be added here too, or edits to it go unnoticed.
    return key == other.key
        && velocities == other.velocities
        && probabilities == other.probabilities
        && ratchets == other.ratchets
        && euclidean == other.euclidean
        && euclideanSteps == other.euclideanSteps
        && euclideanPulses == other.euclideanPulses
        && euclideanRotation == other.euclideanRotation
        && euclideanVelocity == other.euclideanVelocity
        && muted == other.muted
        && solo == other.solo
        && velocityLevel == other.velocityLevel
        && std::abs (volume - other.volume) < 0.0001f;
}
