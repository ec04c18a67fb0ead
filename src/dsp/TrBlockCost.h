#pragma once

/** A plugin that runs somewhere else (a host process) says what its last block cost there: the
    time a caller measures around processBlock would include the crossing. */
class TrBlockCost
{
public:
    virtual ~TrBlockCost() = default;

    /** CPU seconds the plugin's own processBlock took for the last block, on the thread it ran on. */
    virtual double lastBlockCpuSeconds() const noexcept = 0;
};
