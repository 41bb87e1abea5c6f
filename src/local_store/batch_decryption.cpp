#include "local_store/batch_decryption.hpp"

#include <system_error>
#include <utility>

namespace local_store {
namespace {

// Large enough that handing a batch over costs little against its work, small
// enough that the threads start early and share the rows evenly.
constexpr std::size_t batch_rows = 256;
constexpr std::size_t batch_bytes = std::size_t(256) << 10;
// Batches queued at most: when the threads fall behind, the reader waits
// instead of copying the whole collection ahead of them.
constexpr std::size_t most_waiting = 16;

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
    std::size_t arena = 0;
    std::vector<std::optional<PlaintextArena::Text>> texts;
};

BatchDecryption::BatchDecryption(std::string_view collection, std::size_t threads, std::function<void()> first)
    : collection_(collection)
    , done_(std::max<std::size_t>(threads, 1))
    , arenas_(std::max<std::size_t>(threads, 1))
{
    for (std::size_t thread = 0; thread < threads; ++thread) {
        try {
            threads_.emplace_back([this, thread, first = thread == 0 ? first : nullptr] { work(thread, first); });
        } catch (const std::system_error&) {
            break;  // the threads there do the work; with none, the caller does
        }
    }
    if (threads_.empty() && first)
        first();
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
        decrypt(*filling_, arenas_[0]);
        keep_decrypted(0, std::move(filling_));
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
    queued_.wait(lock, [this] { return closed_ || !waiting_.empty(); });
    if (waiting_.empty())
        return nullptr;
    auto batch = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    taken_.notify_one();
    return batch;
}

void BatchDecryption::decrypt(Batch& batch, PlaintextArena& arena) const
{
    DecryptBuffers buffers;
    batch.texts.reserve(batch.rows.size());
    std::string_view bytes = batch.bytes;
    for (const auto& row : batch.rows) {
        auto id = bytes.substr(0, row.id_size);
        auto nonce = bytes.substr(row.id_size, row.nonce_size);
        auto ciphertext = bytes.substr(row.id_size + row.nonce_size, row.ciphertext_size);
        bytes.remove_prefix(row.id_size + row.nonce_size + row.ciphertext_size);
        std::string& block = arena.block_with_room(ciphertext.size() / 4 * 3 + 3);
        const std::size_t size_before = block.size();
        if (decrypt_object_payload_into(*batch.key, collection_, id, nonce, ciphertext, block, buffers))
            batch.texts.push_back(arena.appended_since(size_before));
        else
            batch.texts.push_back(std::nullopt);
    }
}

void BatchDecryption::work(std::size_t thread, const std::function<void()>& first)
{
    if (first)
        first();
    while (auto batch = next_batch()) {
        batch->arena = thread;
        decrypt(*batch, arenas_[thread]);
        keep_decrypted(thread, std::move(batch));
    }
}

void BatchDecryption::keep_decrypted(std::size_t thread, std::unique_ptr<Batch> batch)
{
    // The copied texts are done with; their memory, already touched, takes a later batch.
    batch->bytes.clear();
    {
        std::lock_guard lock(mutex_);
        spare_bytes_.push_back(std::move(batch->bytes));
    }
    done_[thread].push_back(std::move(batch));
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

std::vector<std::optional<std::string_view>> BatchDecryption::finish()
{
    send_batch();
    close();
    std::vector<std::optional<std::string_view>> texts(rows_);
    for (const auto& batches : done_) {
        for (const auto& batch : batches) {
            const auto& arena = arenas_[batch->arena];
            for (std::size_t row = 0; row < batch->texts.size(); ++row)
                if (const auto& text = batch->texts[row])
                    texts[batch->first_row + row] = arena.view(*text);
        }
    }
    return texts;
}

}  // namespace local_store
