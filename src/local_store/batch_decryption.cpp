#include "local_store/batch_decryption.hpp"

#include <system_error>
#include <utility>

namespace local_store {
namespace {

// Large enough that handing a batch over costs little against its work, small
// enough that the threads start early and share the rows evenly. Each hand-off
// may wake a sleeping thread, which on a busy machine waits for a core: with
// 256 rows a batch, a load of 100,000 took 10-20 % longer by the clock.
constexpr std::size_t batch_rows = 1024;
constexpr std::size_t batch_bytes = std::size_t(1) << 20;
// Batches queued at most: when the threads fall behind, the reader waits
// instead of copying the whole collection ahead of them (about 8 MiB at most).
constexpr std::size_t most_waiting = 8;

}  // namespace

struct BatchDecryption::Batch {
    struct Row {
        std::size_t id_size;
        std::size_t nonce_size;
        std::size_t ciphertext_size;
    };

    const VaultKey* key = nullptr;
    std::size_t first_row = 0;
    // Each row's id, nonce and ciphertext, back to back.
    std::string bytes;
    std::vector<Row> rows;
};

BatchDecryption::BatchDecryption(std::string_view collection, std::size_t threads, std::function<void()> first,
                                 Reader read)
    : collection_(collection)
    , read_(std::move(read))
{
    for (std::size_t thread = 0; thread < threads; ++thread) {
        try {
            threads_.emplace_back([this, first = thread == 0 ? first : nullptr] { work(first); });
        } catch (const std::system_error&) {
            break;  // the threads there do the work; with none, the caller does
        }
    }
    if (threads_.empty()) {
        if (first)
            first();
        ready_ = true;
    }
}

BatchDecryption::~BatchDecryption() { close(); }

void BatchDecryption::add(const VaultKey& key, std::string_view id, std::string_view nonce, std::string_view ciphertext)
{
    if (!filling_)
        start_batch(key);
    auto& bytes = filling_->bytes;
    bytes.append(id).append(nonce).append(ciphertext);
    filling_->rows.push_back({id.size(), nonce.size(), ciphertext.size()});
    ++rows_;
    if (filling_->rows.size() == batch_rows || bytes.size() >= batch_bytes)
        send_batch();
}

void BatchDecryption::send_batch()
{
    if (!filling_)
        return;
    if (threads_.empty()) {
        unreadable_ += open_and_read(*filling_, plaintext_, buffers_);
        recycle(std::move(filling_));
        return;
    }
    {
        std::unique_lock lock(mutex_);
        taken_.wait(lock, [this] { return waiting_.size() < most_waiting; });
        waiting_.push_back(std::move(filling_));
    }
    queued_.notify_one();
}

void BatchDecryption::start_batch(const VaultKey& key)
{
    filling_ = std::make_unique<Batch>();
    filling_->key = &key;
    filling_->first_row = rows_;
    filling_->rows.reserve(batch_rows);
    {
        std::lock_guard lock(mutex_);
        if (!spare_bytes_.empty()) {
            filling_->bytes = std::move(spare_bytes_.back());
            spare_bytes_.pop_back();
        }
    }
    filling_->bytes.reserve(batch_bytes);
}

std::unique_ptr<BatchDecryption::Batch> BatchDecryption::next_batch()
{
    std::unique_lock lock(mutex_);
    queued_.wait(lock, [this] { return ready_ && (closed_ || !waiting_.empty()); });
    if (waiting_.empty())
        return nullptr;
    auto batch = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    taken_.notify_one();
    return batch;
}

std::size_t BatchDecryption::open_and_read(Batch& batch, std::string& plaintext, DecryptBuffers& buffers) const
{
    std::size_t unreadable = 0;
    std::string_view bytes = batch.bytes;
    std::size_t row_number = batch.first_row;
    for (const auto& row : batch.rows) {
        auto id = bytes.substr(0, row.id_size);
        auto nonce = bytes.substr(row.id_size, row.nonce_size);
        auto ciphertext = bytes.substr(row.id_size + row.nonce_size, row.ciphertext_size);
        bytes.remove_prefix(row.id_size + row.nonce_size + row.ciphertext_size);
        plaintext.clear();
        if (!decrypt_object_payload_into(*batch.key, collection_, id, nonce, ciphertext, plaintext, buffers) ||
            !read_(row_number, plaintext))
            ++unreadable;
        ++row_number;
    }
    return unreadable;
}

void BatchDecryption::work(const std::function<void()>& first)
{
    if (first) {
        first();
        {
            std::lock_guard lock(mutex_);
            ready_ = true;
        }
        queued_.notify_all();
    }
    std::string plaintext;
    DecryptBuffers buffers;
    std::size_t unreadable = 0;
    while (auto batch = next_batch()) {
        unreadable += open_and_read(*batch, plaintext, buffers);
        recycle(std::move(batch));
    }
    std::lock_guard lock(mutex_);
    unreadable_ += unreadable;
}

void BatchDecryption::recycle(std::unique_ptr<Batch> batch)
{
    // The copied texts are done with; their memory, already touched, takes a later batch.
    batch->bytes.clear();
    std::lock_guard lock(mutex_);
    spare_bytes_.push_back(std::move(batch->bytes));
}

void BatchDecryption::close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    queued_.notify_all();
    threads_.clear();  // joins them
}

std::size_t BatchDecryption::finish()
{
    send_batch();
    close();
    return unreadable_;
}

}  // namespace local_store
