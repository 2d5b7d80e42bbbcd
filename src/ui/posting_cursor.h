#pragma once

#include <exchange/soap_dna.h>

namespace norva::ui {

// The size-all cursor (the four-headed arrow, not the hourglass) that the
// relay client shows while it posts.
class SizeAllCursor : public exchange::PostingCursor
{
public:
    void begin() override;
    void end() override;
};

} // namespace norva::ui
