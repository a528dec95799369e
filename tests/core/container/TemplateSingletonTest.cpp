#include "core/TemplateSingleton.h"

#include <gtest/gtest.h>

namespace
{

struct Unrelated
{
    virtual ~Unrelated() = default;
    int padding = 0;
};

// The singleton base is not the first base, so its address differs from the
// full object's: the registration must still name the full object.
class Service : public Unrelated, public QAN::TemplateSingleton<Service>
{
public:
    explicit Service(int id) : m_id(id) {}
    int m_id;
};

TEST(TemplateSingleton, RegistersAndClearsTheFullObject)
{
    EXPECT_FALSE(Service::exists());
    EXPECT_EQ(Service::getptr(), nullptr);
    {
        Service first(1);
        EXPECT_TRUE(Service::exists());
        EXPECT_EQ(Service::getptr(), &first);
        EXPECT_EQ(Service::getptr()->m_id, 1);
        {
            Service second(2);
            EXPECT_EQ(Service::getptr(), &second); // the newest registers
            first.become_singleton();
            EXPECT_EQ(Service::getptr(), &first);
        }
        // Destroying an instance that is not registered leaves the registration.
        EXPECT_EQ(Service::getptr(), &first);
    }
    EXPECT_FALSE(Service::exists());
}

} // namespace
