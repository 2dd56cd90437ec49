// Progress sink of the profile walks: one call per node with a value between 0 and 1.
#pragma once

class ProfileCallback {
public:
    virtual ~ProfileCallback() = default;
    virtual void profileProgress(float value) = 0;
};
