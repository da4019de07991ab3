#pragma once

#include "FloorSet.h"
#include "Palette.h"

#include <QString>

#include <cstdint>
#include <vector>

// A three-way merge of FLOORS documents, as version control asks for when two
// people changed the same file. A slot changed on one side only takes that
// side; changed alike on both, either. Changed differently on both, the flag
// and the trailer merge byte by byte and the levels pixel by pixel against
// the base: a byte or pixel changed on one side takes that change, one
// changed differently on both sides is a conflict and keeps ours. Where both
// sides drew a new level 0 and each kept its levels 1-3 a rebuild of it, the
// merged levels 1-3 are rebuilt from the merged level 0 (in the palette given),
// since mixing two rebuilds pixel by pixel would match neither.

struct TMergeConflict {
    int Slot = 0;
    // Offsets into the slot's pixel bytes changed differently on both sides.
    std::vector<std::uint16_t> Pixels;
    bool Flag = false;
    int TrailerBytes = 0;
};

struct TMergeReport {
    std::vector<TMergeConflict> Conflicts; // in slot order
    bool clean() const { return Conflicts.empty(); }
};

// Makes Result the merge of Ours and Theirs against Base. Result's copies
// for Revert are those of Ours. Result may not be one of the inputs.
TMergeReport MergeFloorSets(const TFloorSet &Base, const TFloorSet &Ours, const TFloorSet &Theirs,
                            const TPalette &Palette, TFloorSet &Result);

// "slot 12: 37 pixels and the flag changed on both sides; kept ours"
QString DescribeConflict(const TMergeConflict &Conflict);
