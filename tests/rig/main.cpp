#include <gmock/gmock.h>

#include <iostream>

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    const int status = RUN_ALL_TESTS();
    if (testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::cerr << "No test ran.\n";
        return 1;
    }
    return status;
}
