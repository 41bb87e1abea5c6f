#pragma once
// The rows of a large load decrypted beside the thread that reads them: the
// reader copies each row's texts into a batch, and a few threads decrypt the
// batches, each into an arena of its own (so that its fresh memory is touched
// on its own core too).
#include "local_store/plaintext_arena.hpp"
#include "local_store/vault.hpp"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace local_store {

class BatchDecryption {
public:
    // `first` runs on one of the threads before it decrypts anything: work
    // that the load needs done later and that can go beside the row reads.
    BatchDecryption(std::string_view collection, std::size_t threads, std::function<void()> first);
    // Waits for the threads, also when the load ends early.
    ~BatchDecryption();
    BatchDecryption(const BatchDecryption&) = delete;
    BatchDecryption& operator=(const BatchDecryption&) = delete;

    // Queues a row; rows are numbered from 0 in the order they are added.
    void add(const VaultKey& key, std::string_view id, std::string_view nonce, std::string_view ciphertext);

    // Waits until every row is decrypted (and `first` has run); then the
    // plaintext of each row by its number, nullopt where it did not decrypt.
    std::vector<std::optional<std::string_view>> finish();

private:
    struct Batch;

    void start_batch(const VaultKey& key);
    void send_batch();
    std::unique_ptr<Batch> next_batch();
    void decrypt(Batch& batch, PlaintextArena& arena) const;
    void work(std::size_t thread, const std::function<void()>& first);
    void keep_decrypted(std::size_t thread, std::unique_ptr<Batch> batch);
    void close();

    std::string_view collection_;
    std::unique_ptr<Batch> filling_;
    std::size_t rows_ = 0;

    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable taken_;
    std::deque<std::unique_ptr<Batch>> waiting_;
    bool closed_ = false;
    std::vector<std::string> spare_bytes_;
    // Filled by the threads, each its own entry; read once they are joined.
    std::vector<std::vector<std::unique_ptr<Batch>>> done_;
    std::vector<PlaintextArena> arenas_;
    std::vector<std::jthread> threads_;
};

}  // namespace local_store
