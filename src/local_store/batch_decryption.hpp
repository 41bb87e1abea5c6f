#pragma once
// The rows of a large load decrypted and read beside the thread that reads
// them from the store: the reader copies each row's texts into a batch, and a
// few threads open the batches and hand each plaintext to the record reader
// at once, while it is still in their cache.
#include "local_store/vault.hpp"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace local_store {

class BatchDecryption {
public:
    // Reads the plaintext of row `row`, on any of the threads, each row once;
    // false when the reader refuses the text. The text is valid only during the call.
    using Reader = std::function<bool(std::size_t row, std::string_view text)>;

    // `first` runs on one of the threads before any row is read: work that
    // every read needs done (room for the records) and that can go beside
    // the row reads.
    BatchDecryption(std::string_view collection, std::size_t threads, std::function<void()> first, Reader read);
    // Waits for the threads, also when the load ends early.
    ~BatchDecryption();
    BatchDecryption(const BatchDecryption&) = delete;
    BatchDecryption& operator=(const BatchDecryption&) = delete;

    // Queues a row; rows are numbered from 0 in the order they are added.
    void add(const VaultKey& key, std::string_view id, std::string_view nonce, std::string_view ciphertext);

    // Waits until every row is read (and `first` has run); then the number
    // of rows that did not decrypt or that the reader refused.
    std::size_t finish();

    // The rows added so far.
    std::size_t rows() const { return rows_; }

private:
    struct Batch;

    void start_batch(const VaultKey& key);
    void send_batch();
    std::unique_ptr<Batch> next_batch();
    std::size_t open_and_read(Batch& batch, std::string& plaintext, DecryptBuffers& buffers) const;
    void work(const std::function<void()>& first);
    void recycle(std::unique_ptr<Batch> batch);
    void close();

    std::string_view collection_;
    Reader read_;
    std::unique_ptr<Batch> filling_;
    std::size_t rows_ = 0;

    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable taken_;
    std::deque<std::unique_ptr<Batch>> waiting_;
    bool ready_ = false;  // `first` has run
    bool closed_ = false;
    std::vector<std::string> spare_bytes_;
    std::size_t unreadable_ = 0;
    // For the rows opened on the calling thread when no thread could be started.
    std::string plaintext_;
    DecryptBuffers buffers_;
    std::vector<std::jthread> threads_;
};

}  // namespace local_store
