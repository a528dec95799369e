list(APPEND QAN_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ObjectFactory.cpp)
list(APPEND QAN_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/BaseObjectFactory.cpp)
list(APPEND QAN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SerializerMemCount.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerializerAlocator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CSerializerObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CSerializerObjectBinary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CSerializerLoadInPlace.cpp
)
