#pragma once
// A name that exists while some guard holds it: the single-box guards of the
// message boxes test it. It lives inside the process only, so another program
// cannot take a name and silence this one's boxes.
#include <string>

class CShowingName {
public:
    explicit CShowingName(std::string name);
    ~CShowingName();
    CShowingName(const CShowingName&) = delete;
    CShowingName& operator=(const CShowingName&) = delete;

    static bool Exists(const std::string& name);

private:
    std::string m_name;
};
