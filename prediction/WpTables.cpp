#include "WpTables.h"

namespace {

// Tables that answer "nothing": the engine then finds no candidates and only
// pads its result.
class EmptyWpTables : public WpTables {
public:
    int init(const char *) override { return -1; }
    bool lookup(const QString &, bool, WpCandidateList &) override { return false; }
    void release_results() override {}
    void fill_spelling_variants(bool) override {}
    QString to_american(const QString &) override { return QString(); }
    QString to_british(const QString &) override { return QString(); }
    bool is_kept_british(const QString &) override { return false; }
    int capitalization(const QString &) override { return 0; }
    bool can_tag() const override { return false; }
    QStringList tag_sentence(const QByteArray &) override { return QStringList(); }
    int tag_sequence_count(const QByteArray &) override { return 0; }
    QString tag_override(const QString &) override { return QString(); }
    QStringList prefix_alternatives(const QString &) override { return QStringList(); }
    void phonetic_complete(QStringList &, const QByteArray &, int, const QString &,
                           const QString &) override {}
    bool phonetic_creative_spelling() override { return false; }
    int configured_candidates_number() override { return 8; }
};

} // namespace

std::unique_ptr<WpTables> make_default_wp_tables()
{
    return std::make_unique<EmptyWpTables>();
}
