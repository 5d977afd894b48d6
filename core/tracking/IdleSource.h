#pragma once

namespace vorlune {

// How long the user of this session has given no input of any kind (keyboard, pointer, …).
class IdleSource {
public:
    virtual ~IdleSource() = default;
    // Seconds since the last input event; NaN when it cannot be told.
    virtual double secondsSinceInput() = 0;
};

} // namespace vorlune
