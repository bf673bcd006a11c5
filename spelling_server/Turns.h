#pragma once

#include <condition_variable>
#include <mutex>

// At most a given number of callers at once; the others wait for a turn.
class Turns
{
public:
    explicit Turns(int at_once) : at_once_(at_once > 0 ? at_once : 1) {}

    // Holds a turn while it lives.
    class Turn
    {
    public:
        explicit Turn(Turns &turns) : turns_(turns)
        {
            std::unique_lock<std::mutex> lock(turns_.mutex_);
            turns_.free_.wait(lock, [this] { return turns_.taken_ < turns_.at_once_; });
            ++turns_.taken_;
        }
        ~Turn()
        {
            {
                std::lock_guard<std::mutex> lock(turns_.mutex_);
                --turns_.taken_;
            }
            turns_.free_.notify_one();
        }
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;

    private:
        Turns &turns_;
    };

private:
    const int at_once_;
    std::mutex mutex_;
    std::condition_variable free_;
    int taken_ = 0;
};
